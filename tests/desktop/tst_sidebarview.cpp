#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/defaultprompts.h"
#include "core/eventlog.h"
#include "core/promptrunner.h"
#include "core/usagebackend.h"
#include "core/usageservice.h"
#include "desktop/appmodel.h"
#include "desktop/presenter.h"
#include "desktop/prompteditor.h"
#include "desktop/promptlistmodel.h"
#include "desktop/sidebarviewmodel.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"
#include "loopbackserver.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

const AppHandle kEditor{11, 1001, "L3afpad", "notes.txt"};

class FakeRunner : public PromptRunner
{
public:
    QStringList instructions;
    QCoro::Task<RunResult> run(QString instruction, QString) override
    {
        instructions.append(instruction);
        co_return RunResult{QStringLiteral("Done."), 5, 10};
    }
};

class FakePresenter : public Presenter
{
public:
    [[nodiscard]] bool sidebarVisible() const override { return true; }
    void showSidebar(const QString &) override { }
    void showHud(const HudMessage &) override { }
};

class RecordedEvents : public EventLog
{
public:
    QList<std::pair<QString, QVariantMap>> events;
    void log(const QString &name, const QVariantMap &params) override { events.append({name, params}); }
};

// One computer signed in to an account on the test server, with the sidebar's objects around its store.
struct Device
{
    explicit Device(const QString &folder)
        : settings(secrets, folder + QStringLiteral("/Scrivlo.conf"))
        , state(folder + QStringLiteral("/Scrivlo.conf"))
        , auth(state, secrets)
        , database(auth)
        , prompts(auth, database)
        , prepared(prepare())
        , bridge(fake.parts(), settings)
        , model({settings, auth, prompts, runner, bridge, events, presenter})
        , list(prompts, model)
        , sidebar({model, prompts, list, settings, usage, events,
                   [this](const std::optional<Prompt> &prompt) { edited.append(prompt); },
                   [this](SidebarViewModel::SettingsTab tab) { tabs.append(tab); }, [this] { ++tours; },
                   [this] { ++hides; }, [this] { ++trustRequests; }, [this] { ++typingEnds; }})
    {
        auth.setDatabase(&database);
        new QAbstractItemModelTester(sidebar.prompts(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     sidebar.prompts());
    }

    // The user's editor is in front with a selection; the clipboard is left as it is after a paste.
    bool prepare()
    {
        settings.setRestoreClipboard(false);
        fake.windows.active = kEditor;
        fake.accessibility.byPid[kEditor.pid].selectedText = QStringLiteral("some words");
        return true;
    }

    [[nodiscard]] QString selectedTitle()
    {
        const int row = sidebar.selectedRow();
        return row < 0 ? QString() : sidebar.prompts()->index(row, 0).data(PromptListModel::TitleRole).toString();
    }

    MemorySecretStore secrets;
    AppSettings settings;
    AppState state;
    AuthService auth;
    Firestore database;
    PromptStore prompts;
    UsageService usage;
    FakePlatform fake;
    bool prepared;
    TextBridge bridge;
    FakeRunner runner;
    FakePresenter presenter;
    RecordedEvents events;
    AppModel model;
    PromptListModel list;
    SidebarViewModel sidebar;
    QList<std::optional<Prompt>> edited;
    QList<SidebarViewModel::SettingsTab> tabs;
    int tours = 0;
    int hides = 0;
    int trustRequests = 0;
    int typingEnds = 0;
};

Prompt own(const QString &title, const QString &instruction)
{
    return Prompt{Prompt::newId(), title, instruction, QStringLiteral("star"), 0, std::nullopt};
}

} // namespace

// The signed-in sidebar's logic and the prompt editor's form, on the store of an account on the project's own
// scrivlo-server: the keyboard, the rows' actions and what a second computer sees of them, the footer, and
// the editor's checks, saves, deletes and events.
class TestSidebarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void keyboard_data();
    void keyboard();
    void listStates();
    void rowMenuMoves_data();
    void rowMenuMoves();
    void rowActionsReachTheOtherComputer();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void footer_data();
    void footer();
    void headerAndCards();
    void editorCanSave_data();
    void editorCanSave();
    void editorSavesTheTrimmedDraft_data();
    void editorSavesTheTrimmedDraft();
    void editorFailureKeepsTheDraft();
    void editorIconsAndDelete();

private:
    std::unique_ptr<Device> signedUp();
    std::unique_ptr<Device> signedIn(const QString &email);

    std::unique_ptr<ScrivloServer> m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    int m_accounts = 0;
    QString m_email;
};

void TestSidebarView::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_server
        = std::make_unique<ScrivloServer>(QStringList{QStringLiteral("--signups-per-hour"), QStringLiteral("1000")});
    QVERIFY(m_server->isRunning());
    m_server->exportEnvironment();
}

void TestSidebarView::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
}

std::unique_ptr<Device> TestSidebarView::signedUp()
{
    auto device = std::make_unique<Device>(m_home->filePath(QStringLiteral("one")));
    m_email = QStringLiteral("sidebar%1@example.org").arg(++m_accounts);
    runTask(device->auth.signUp(QStringLiteral("Ada"), m_email, QStringLiteral("secret-1")));
    runTask(device->prompts.sync()); // the ten defaults
    return device;
}

std::unique_ptr<Device> TestSidebarView::signedIn(const QString &email)
{
    auto device = std::make_unique<Device>(m_home->filePath(QStringLiteral("two")));
    runTask(device->auth.signIn(email, QStringLiteral("secret-1")));
    runTask(device->prompts.sync());
    return device;
}

void TestSidebarView::keyboard_data()
{
    QTest::addColumn<QStringList>("keys"); // "type:TEXT", "down", "up", "enter", "escape"
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("hides");
    QTest::addColumn<QString>("ran"); // the title whose instruction went to the model

    QTest::newRow("down from nothing: the first") << QStringList{"down"} << "Polish"
                                                  << "" << 0 << "";
    QTest::newRow("up from nothing: the last") << QStringList{"up"} << "Translate to English"
                                               << "" << 0 << "";
    QTest::newRow("stops at the ends") << QStringList{"up", "down", "down"} << "Translate to English"
                                       << "" << 0 << "";
    QTest::newRow("typing selects the first match") << QStringList{"type:make"} << "Make shorter"
                                                    << "make" << 0 << "";
    QTest::newRow("arrows move among the matches")
        << QStringList{"type:make", "down", "down", "down"} << "Make friendlier"
        << "make" << 0 << "";
    QTest::newRow("enter runs the selected") << QStringList{"type:GRAMMAR", "enter"} << "Fix grammar"
                                             << "GRAMMAR" << 0 << "Fix grammar";
    QTest::newRow("instruction matches too") << QStringList{"type:half the length", "enter"} << "Make shorter"
                                             << "half the length" << 0 << "Make shorter";
    QTest::newRow("enter without a match runs nothing") << QStringList{"type:zebra", "enter"} << ""
                                                        << "zebra" << 0 << "";
    // A cleared search leaves no row picked: its highlight would stay beside the pointer's.
    QTest::newRow("escape clears the search first") << QStringList{"type:make", "escape"} << ""
                                                    << "" << 0 << "";
    QTest::newRow("then hides") << QStringList{"type:make", "escape", "escape"} << ""
                                << "" << 1 << "";
}

void TestSidebarView::keyboard()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, selected);
    QFETCH(QString, search);
    QFETCH(int, hides);
    QFETCH(QString, ran);
    auto d = signedUp();
    for (const QString &key : keys) {
        if (key.startsWith(u"type:"))
            d->model.setSearch(key.mid(5));
        else if (key == u"down")
            d->sidebar.moveSelection(1);
        else if (key == u"up")
            d->sidebar.moveSelection(-1);
        else if (key == u"enter")
            d->sidebar.runSelected();
        else if (key == u"escape")
            d->sidebar.escape();
    }
    QCOMPARE(d->selectedTitle(), selected);
    QCOMPARE(d->model.search(), search);
    QCOMPARE(d->hides, hides);
    QTRY_VERIFY(!d->model.runningId());
    if (ran.isEmpty()) {
        QVERIFY(d->runner.instructions.isEmpty());
        QCOMPARE(d->typingEnds, 0);
    } else {
        QCOMPARE(d->runner.instructions.size(), 1);
        QCOMPARE(d->runner.instructions.first(),
                 d->list
                     .prompt(d->sidebar.prompts()
                                 ->index(d->sidebar.selectedRow(), 0)
                                 .data(PromptListModel::PromptIdRole)
                                 .toString())
                     ->instruction);
        QCOMPARE(d->typingEnds, 1); // the keyboard went back to the application first
    }
}

void TestSidebarView::listStates()
{
    auto d = std::make_unique<Device>(m_home->path());
    QCOMPARE(d->sidebar.listState(), SidebarViewModel::ListState::Empty);
    QCOMPARE(d->sidebar.emptyDetail(), QStringLiteral("Create your first reusable prompt."));
    QVERIFY(!d->sidebar.offersRetry());

    d = signedUp();
    QCOMPARE(d->sidebar.listState(), SidebarViewModel::ListState::Prompts);
    QSignalSpy list(&d->sidebar, &SidebarViewModel::listChanged);
    d->model.setSearch(QStringLiteral("Zebra"));
    QCOMPARE(d->sidebar.noMatchText(), QStringLiteral("No prompts match “Zebra”"));
    QVERIFY(d->sidebar.searching());
    QVERIFY(!list.isEmpty());
    d->model.setSearch(QStringLiteral("   "));
    QCOMPARE(d->sidebar.prompts()->rowCount(), 10); // only spaces: the whole list
    QCOMPARE(d->sidebar.noMatchText(), QString());
    d->sidebar.clearSearch();
    QVERIFY(!d->sidebar.searching());

    // A sync that fails over the saved prompts says the list may be stale, until one succeeds.
    QCOMPARE(d->sidebar.staleNote(), QString());
    LoopbackServer down;
    down.otherwise(ScriptedReply::text(503, "down"));
    qputenv("SCRIVLO_FIRESTORE_URL", down.url("/firestore/v1/").toEncoded());
    runTask(d->prompts.sync());
    qunsetenv("SCRIVLO_FIRESTORE_URL");
    QCOMPARE(d->sidebar.listState(), SidebarViewModel::ListState::Prompts);
    QVERIFY2(d->sidebar.staleNote().startsWith(
                 QStringLiteral("Couldn't update your prompts, so this list may be out of date. ")),
             qPrintable(d->sidebar.staleNote()));
    runTask(d->prompts.sync());
    QCOMPARE(d->sidebar.staleNote(), QString());
}

void TestSidebarView::rowMenuMoves_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");

    QTest::newRow("first row") << 0 << "" << false << true;
    QTest::newRow("second row") << 1 << "" << true << true;
    QTest::newRow("last row") << 9 << "" << true << false;
    QTest::newRow("while searching") << 4 << "a" << false << false;
}

void TestSidebarView::rowMenuMoves()
{
    QFETCH(int, row);
    QFETCH(QString, search);
    QFETCH(bool, up);
    QFETCH(bool, down);
    auto d = signedUp();
    const QString id = d->prompts.prompts().at(row).id;
    d->model.setSearch(search);
    d->sidebar.openMenu(id);
    QCOMPARE(d->sidebar.menuPromptId(), id);
    QCOMPARE(d->sidebar.menuCanMoveUp(), up);
    QCOMPARE(d->sidebar.menuCanMoveDown(), down);

    // A move the menu does not offer changes nothing.
    const QList<Prompt> before = d->prompts.prompts();
    if (!up)
        d->sidebar.move(id, -1);
    if (!down)
        d->sidebar.move(id, 1);
    QCOMPARE(d->prompts.prompts(), before);

    // One that it offers moves the row, and the menu's flags follow it to its new place.
    if (up && row == 1) {
        QSignalSpy changed(&d->sidebar, &SidebarViewModel::menuChanged);
        d->sidebar.move(id, -1);
        QCOMPARE(d->prompts.prompts().first().id, id);
        QVERIFY(!changed.isEmpty());
        QVERIFY(!d->sidebar.menuCanMoveUp());
        // The order goes to the server in the background: done before the store goes.
        QTRY_VERIFY_WITH_TIMEOUT(!d->prompts.writingOrders(), 10000);
    }
}

void TestSidebarView::rowActionsReachTheOtherComputer()
{
    auto d = signedUp();
    const QList<Prompt> defaults = d->prompts.prompts();

    // Duplicate: a new id, " copy", no template key, at the end.
    runTask(d->sidebar.duplicateNow(defaults[1].id));
    QCOMPARE(d->prompts.prompts().size(), 11);
    const Prompt copy = d->prompts.prompts().last();
    QVERIFY(copy.id != defaults[1].id);
    QCOMPARE(copy.title, QStringLiteral("Fix grammar copy"));
    QCOMPARE(copy.instruction, defaults[1].instruction);
    QCOMPARE(copy.icon, defaults[1].icon);
    QVERIFY(!copy.templateKey);
    QCOMPARE(d->list.index(10).data(PromptListModel::HotKeyLabelRole).toString(), QString());

    // Moved up to the top, one step at a time; the first row moves no further.
    for (int i = 0; i < 10; ++i)
        d->sidebar.move(copy.id, -1);
    d->sidebar.move(copy.id, -1);
    QCOMPARE(d->prompts.prompts().first().id, copy.id);
    QCOMPARE(d->list.index(0).data(PromptListModel::HotKeyLabelRole).toString(), QStringLiteral("Ctrl+Alt+1"));
    // While searching nothing moves.
    d->model.setSearch(QStringLiteral("copy"));
    d->sidebar.move(copy.id, 1);
    QCOMPARE(d->prompts.prompts().first().id, copy.id);
    d->model.setSearch({});
    d->sidebar.move(defaults[9].id, -1); // the last two swap

    // A second computer of the account sees the same list in the same order after its refresh.
    QStringList ids;
    for (const Prompt &prompt : d->prompts.prompts())
        ids.append(prompt.id);
    auto other = signedIn(m_email);
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 runTask(other->prompts.sync());
                                 QStringList seen;
                                 for (const Prompt &prompt : other->prompts.prompts())
                                     seen.append(prompt.id);
                                 return seen == ids;
                             }()),
                             10000);
}

void TestSidebarView::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("ownPrompt");
    QTest::addColumn<QString>("reported");
    QTest::newRow("a default reports its key") << false << "grammar";
    QTest::newRow("the user's own reports custom") << true << "custom";
}

void TestSidebarView::deleteAsksFirst()
{
    QFETCH(bool, ownPrompt);
    QFETCH(QString, reported);
    auto d = signedUp();
    Prompt target = d->prompts.prompts().at(1);
    if (ownPrompt) {
        target = own(QStringLiteral("Mine"), QStringLiteral("Do it."));
        runTask(d->prompts.save(target));
        target = d->prompts.prompts().last();
    }
    const qsizetype before = d->prompts.prompts().size();

    d->sidebar.requestDelete(target.id);
    QVERIFY(d->sidebar.deletePending());
    QCOMPARE(d->sidebar.deleteTitle(), QStringLiteral("Delete “") + target.title + QStringLiteral("”?"));
    d->sidebar.cancelDelete();
    QVERIFY(!d->sidebar.deletePending());
    QCOMPARE(d->prompts.prompts().size(), before);

    d->sidebar.requestDelete(target.id);
    d->sidebar.confirmDelete();
    QVERIFY(!d->sidebar.deletePending());
    QTRY_COMPARE(d->prompts.prompts().size(), before - 1);
    QCOMPARE(d->events.events.last().first, QStringLiteral("prompt_deleted"));
    QCOMPARE(d->events.events.last().second.value("prompt").toString(), reported);
    QCOMPARE(d->model.notice(), Notice());

    auto other = signedIn(m_email);
    QCOMPARE(other->prompts.prompts().size(), before - 1);
}

void TestSidebarView::footer_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("status");
    QTest::newRow("hosted, fresh day") << "scrivlo" << 0 << "Scrivlo AI"
                                       << "50 of 50 left today";
    QTest::newRow("hosted, three used") << "scrivlo" << 3 << "Scrivlo AI"
                                        << "47 of 50 left today";
    QTest::newRow("hosted, more than the allowance") << "scrivlo" << 60 << "Scrivlo AI"
                                                     << "0 of 50 left today";
    // -1: the account's count could not be read
    QTest::newRow("hosted, count unreadable") << "scrivlo" << -1 << "Scrivlo AI"
                                              << "Runs left today unknown";
    QTest::newRow("OpenAI") << "openai" << 3 << "OpenAI"
                            << "Your API key";
    QTest::newRow("Anthropic") << "anthropic" << 0 << "Claude (Anthropic)"
                               << "Your API key";
    QTest::newRow("Gemini") << "gemini" << 0 << "Google Gemini"
                            << "Your API key";
    QTest::newRow("custom") << "custom" << 0 << "Other (OpenAI-compatible)"
                            << "Your API key";
}

void TestSidebarView::footer()
{
    QFETCH(QString, provider);
    QFETCH(int, used);
    QFETCH(QString, source);
    QFETCH(QString, status);
    auto d = std::make_unique<Device>(m_home->path());
    QSignalSpy changed(&d->sidebar, &SidebarViewModel::footerChanged);
    d->settings.setProviderId(provider);
    for (int i = 0; i < used; ++i)
        d->usage.applyServerRun(10, 10, std::nullopt);
    UnreadableUsage unreadable;
    if (used < 0) {
        d->usage.setBackend(&unreadable);
        runTask(d->usage.refresh());
    }
    QCOMPARE(d->sidebar.footerSource(), source);
    QCOMPARE(d->sidebar.footerStatus(), status);
    QCOMPARE(changed.isEmpty(), provider == u"scrivlo" && used == 0);
    d->usage.setBackend(nullptr);
}

void TestSidebarView::headerAndCards()
{
    auto d = signedUp();
    d->sidebar.newPrompt();
    d->sidebar.edit(d->prompts.prompts().at(2).id);
    d->sidebar.edit(QStringLiteral("gone")); // deleted meanwhile: nothing opens
    QCOMPARE(d->edited.size(), 2);
    QVERIFY(!d->edited[0]);
    QCOMPARE(*d->edited[1], d->prompts.prompts().at(2));
    d->sidebar.openSettings();
    d->sidebar.openAiSettings();
    QCOMPARE(d->tabs,
             (QList<SidebarViewModel::SettingsTab>{SidebarViewModel::SettingsTab::General,
                                                   SidebarViewModel::SettingsTab::AI}));
    d->sidebar.showTour();
    d->sidebar.hide();
    d->sidebar.allowAccess();
    QCOMPARE(d->tours + d->hides + d->trustRequests, 3);

    QVERIFY(d->sidebar.welcomeShown());
    QSignalSpy welcome(&d->sidebar, &SidebarViewModel::welcomeChanged);
    d->sidebar.dismissWelcome();
    QVERIFY(!d->sidebar.welcomeShown());
    QCOMPARE(welcome.size(), 1);
    QVERIFY(d->settings.welcomeSeen());
    QCOMPARE(d->events.events.last().first, QStringLiteral("onboarding_done"));
    QCOMPARE(d->sidebar.welcomeSteps.size(), d->sidebar.welcomeSymbols.size());
}

void TestSidebarView::editorCanSave_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("both") << "Shout"
                          << "Make it loud." << true;
    QTest::newRow("empty title") << ""
                                 << "Make it loud." << false;
    QTest::newRow("empty instruction") << "Shout"
                                       << "" << false;
    QTest::newRow("title of spaces and line breaks") << " \n\t "
                                                     << "Make it loud." << false;
    QTest::newRow("instruction of blank lines") << "Shout"
                                                << "\n \n"
                                                << false;
    QTest::newRow("one character each") << "a"
                                        << "b" << true;
}

void TestSidebarView::editorCanSave()
{
    QFETCH(QString, title);
    QFETCH(QString, instruction);
    QFETCH(bool, canSave);
    auto d = std::make_unique<Device>(m_home->path());
    PromptEditor editor(d->prompts, d->events, std::nullopt);
    QVERIFY(!editor.canSave());
    QSignalSpy closes(&editor, &PromptEditor::closeRequested);
    editor.setTitle(title);
    editor.setInstruction(instruction);
    QCOMPARE(editor.canSave(), canSave);
    if (!canSave) {
        editor.save(); // Return with nothing to save does nothing
        QVERIFY(!editor.busy());
        QCOMPARE(editor.error(), QString());
        QCOMPARE(closes.size(), 0);
    }
}

void TestSidebarView::editorSavesTheTrimmedDraft_data()
{
    QTest::addColumn<int>("original"); // -1: a new prompt; else the default at that place
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("reported");
    QTest::newRow("new") << -1 << "prompt_created"
                         << "custom";
    QTest::newRow("a default edited") << 1 << "prompt_edited"
                                      << "grammar";
}

void TestSidebarView::editorSavesTheTrimmedDraft()
{
    QFETCH(int, original);
    QFETCH(QString, event);
    QFETCH(QString, reported);
    auto d = signedUp();
    const std::optional<Prompt> editing
        = original < 0 ? std::nullopt : std::optional(d->prompts.prompts().at(original));
    PromptEditor editor(d->prompts, d->events, editing);
    QCOMPARE(editor.isNew(), !editing);
    QCOMPARE(editor.heading(), editing ? QStringLiteral("Edit prompt") : QStringLiteral("New prompt"));
    QCOMPARE(editor.saveLabel(), editing ? QStringLiteral("Save") : QStringLiteral("Create prompt"));
    if (editing)
        QCOMPARE(editor.draft(), *editing);
    else
        QCOMPARE(editor.icon(), QStringLiteral("sparkles"));
    QSignalSpy closes(&editor, &PromptEditor::closeRequested);
    editor.setTitle(QStringLiteral("  Shout \n"));
    editor.setInstruction(QStringLiteral("\n\nMake it loud.\nVery loud.\n\n"));
    QCOMPARE(d->prompts.prompts().size(), 10); // nothing changes while typing

    runTask(editor.saveNow());
    QCOMPARE(closes.size(), 1);
    QVERIFY(!editor.busy());
    const Prompt saved = editing ? d->prompts.prompts().at(original) : d->prompts.prompts().last();
    QCOMPARE(saved.id, editor.draft().id);
    QCOMPARE(saved.title, QStringLiteral("Shout"));
    QCOMPARE(saved.instruction, QStringLiteral("Make it loud.\nVery loud."));
    QCOMPARE(saved.icon, editing ? editing->icon : QStringLiteral("sparkles"));
    QCOMPARE(saved.templateKey, editing ? editing->templateKey : std::nullopt);
    QCOMPARE(d->events.events.last().first, event);
    QCOMPARE(d->events.events.last().second.value("prompt").toString(), reported);
    // The sidebar's list shows it at once.
    QCOMPARE(d->list.index(editing ? original : 10).data(PromptListModel::TitleRole).toString(),
             QStringLiteral("Shout"));
}

void TestSidebarView::editorFailureKeepsTheDraft()
{
    auto d = std::make_unique<Device>(m_home->path()); // nobody signed in: the store refuses
    PromptEditor editor(d->prompts, d->events, std::nullopt);
    editor.setTitle(QStringLiteral("Shout"));
    editor.setInstruction(QStringLiteral("Make it loud."));
    QSignalSpy errors(&editor, &PromptEditor::errorChanged);
    QSignalSpy closes(&editor, &PromptEditor::closeRequested);
    runTask(editor.saveNow());
    QCOMPARE(editor.error(), QStringLiteral("Please sign in first."));
    QVERIFY(!editor.busy());
    QVERIFY(editor.canSave()); // pressed again, it tries again
    QCOMPARE(editor.title(), QStringLiteral("Shout"));
    QCOMPARE(closes.size(), 0);
    QVERIFY(d->events.events.isEmpty());

    QSignalSpy busy(&editor, &PromptEditor::busyChanged);
    QList<QString> errorWhenBusy;
    connect(&editor, &PromptEditor::busyChanged, &editor, [&] {
        if (editor.busy())
            errorWhenBusy.append(editor.error());
    });
    runTask(editor.saveNow());
    QCOMPARE(errorWhenBusy, QList<QString>{QString()}); // cleared before the new attempt
    QCOMPARE(editor.error(), QStringLiteral("Please sign in first."));
    QCOMPARE(errors.size(), 3);
}

void TestSidebarView::editorIconsAndDelete()
{
    auto d = signedUp();
    PromptEditor fresh(d->prompts, d->events, std::nullopt);
    QCOMPARE(PromptEditor::icons(), DefaultPrompts::icons());
    QCOMPARE(PromptEditor::icons().size(), 30);
    // The grid's buttons are named in words, not by the stored names.
    const SymbolListModel *choices = fresh.iconChoices();
    QCOMPARE(choices->rowCount(), 30);
    const QHash<int, QByteArray> roles = choices->roleNames();
    const int name = roles.key("name");
    const int label = roles.key("label");
    QCOMPARE(choices->data(choices->index(4), name).toString(), QStringLiteral("arrowshape.turn.up.left"));
    QCOMPARE(choices->data(choices->index(4), label).toString(), QStringLiteral("Reply"));
    QCOMPARE(choices->data(choices->index(0), label).toString(), QStringLiteral("Sparkles"));
    QCOMPARE(fresh.iconName(), QStringLiteral("Sparkles"));
    fresh.setShowIcons(true);
    fresh.setIcon(QStringLiteral("rm -rf")); // not one of the grid's
    QCOMPARE(fresh.icon(), QStringLiteral("sparkles"));
    QVERIFY(fresh.showIcons());
    fresh.setIcon(QStringLiteral("bolt"));
    QCOMPARE(fresh.icon(), QStringLiteral("bolt"));
    QVERIFY(!fresh.showIcons()); // choosing one closes the grid
    fresh.setConfirmDelete(true); // a new prompt has nothing to delete
    QVERIFY(!fresh.confirmDelete());
    fresh.deleteOriginal();
    QCOMPARE(d->prompts.prompts().size(), 10);

    const Prompt target = d->prompts.prompts().at(3);
    PromptEditor editor(d->prompts, d->events, target);
    QSignalSpy closes(&editor, &PromptEditor::closeRequested);
    editor.setTitle(QStringLiteral("Changed but not saved"));
    editor.setConfirmDelete(true);
    QVERIFY(editor.confirmDelete());
    QCOMPARE(editor.deleteTitle(), QStringLiteral("Delete “Changed but not saved”?"));
    runTask(editor.deleteNow());
    QCOMPARE(closes.size(), 1);
    QCOMPARE(d->prompts.prompts().size(), 9);
    QVERIFY(!d->prompts.prompts().contains(target));
    QCOMPARE(d->events.events.last().first, QStringLiteral("prompt_deleted"));
    QCOMPARE(d->events.events.last().second.value("prompt").toString(), QStringLiteral("quick_reply"));
}

QTEST_MAIN(TestSidebarView)
#include "tst_sidebarview.moc"
