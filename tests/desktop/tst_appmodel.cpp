#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "core/promptrunner.h"
#include "desktop/appmodel.h"
#include "desktop/cardscontroller.h"
#include "desktop/hotkeys.h"
#include "desktop/presenter.h"
#include "desktop/promptfiltermodel.h"
#include "desktop/promptlistmodel.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"
#include "taskrunner.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

const AppHandle kEditor{11, 1001, "L3afpad", "notes.txt"};
const QString kSelection = QStringLiteral("  two words\n");

class FakeRunner : public PromptRunner
{
public:
    QString answer = QStringLiteral("Rewritten.");
    qint64 seconds = 300;
    std::optional<AppError> failure;
    std::chrono::milliseconds delay{0};
    std::function<void()> during; // what happens on the desktop while the model works
    QStringList texts;

    QCoro::Task<RunResult> run(QString, QString text) override
    {
        texts.append(text);
        if (during)
            during();
        if (delay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delay);
            co_await timer;
        }
        if (failure)
            throw *failure;
        co_return RunResult{answer, 42, seconds};
    }
};

class FakePresenter : public Presenter
{
public:
    bool visible = false;
    QList<HudMessage> huds;
    QStringList sidebarSources;

    [[nodiscard]] bool sidebarVisible() const override { return visible; }
    void showSidebar(const QString &source) override
    {
        sidebarSources.append(source);
        visible = true;
    }
    void showHud(const HudMessage &message) override { huds.append(message); }
};

class FakeEvents : public EventLog
{
public:
    QList<std::pair<QString, QVariantMap>> events;
    void log(const QString &name, const QVariantMap &params) override { events.append({name, params}); }
    [[nodiscard]] QStringList names() const
    {
        QStringList list;
        for (const auto &event : events)
            list.append(event.first);
        return list;
    }
};

Prompt prompt(int order, const QString &title)
{
    Prompt made;
    made.id = QStringLiteral("p%1").arg(order);
    made.title = title;
    made.instruction = QStringLiteral("Do %1.").arg(title);
    made.icon = QStringLiteral("sparkles");
    made.order = order;
    if (order == 0)
        made.templateKey = QStringLiteral("fix_grammar");
    return made;
}

} // namespace

Q_DECLARE_METATYPE(HudMessage)

// The run and its neighbours on fakes of the desktop, the model and the panels: what is read, pasted,
// shown and reported on every path, that no path leaves a run hanging, and the prompt list the views bind
// to (its rows and roles, the running row, the sidebar's search).
class TestAppModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void hotKeyRun_data();
    void hotKeyRun();
    void failures_data();
    void failures();
    void notSignedInOpensTheSidebar();
    void scratchPadOnlyFromTheSidebar();
    void readOnlyDesktopShowsTheAnswerInstead();
    void oneRunAtATime();
    void resultCardButtons();
    void resetDropsTheAccountsResult();
    void cardsFollowTheOutcome();
    void aLongScratchTextHoldsTheCaretStill();
    void cardsCopyRichAndPlain();
    void cardsNotice();
    void cardsScratchPad();
    void promptListRowsAndRoles();
    void promptListRowStates_data();
    void promptListRowStates();
    void promptListChangesKeepTheRows();
    void promptListShowsTheRunningRow();
    void promptSearch_data();
    void promptSearch();

private:
    void signIn();
    void cachePrompts(const QStringList &titles);
    void cacheList(const QList<Prompt> &prompts);
    [[nodiscard]] QVariant listValue(int row, const QByteArray &role) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Firestore> m_database;
    std::unique_ptr<PromptStore> m_prompts;
    FakePlatform m_fake;
    std::unique_ptr<TextBridge> m_bridge;
    FakeRunner m_runner;
    FakePresenter m_presenter;
    FakeEvents m_events;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<PromptListModel> m_list;
    QStringList m_pasted;
};

void TestAppModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_secrets.items.clear();
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir->filePath("Scrivlo.conf"));
    m_settings->setRestoreClipboard(false);
    m_state = std::make_unique<AppState>(m_dir->filePath("Scrivlo.conf"));
    m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
    m_database = std::make_unique<Firestore>(*m_auth);
    m_prompts = std::make_unique<PromptStore>(*m_auth, *m_database);
    m_fake.windows.active = kEditor;
    m_fake.windows.gone.clear();
    m_fake.input.chords.clear();
    m_fake.clipboard.fetchedBy.reset();
    m_fake.clipboard.reader = 0;
    m_pasted.clear();
    m_fake.input.onChord = [this](const FakeInput::Chord &chord) {
        if (chord.key == Qt::Key_V)
            m_pasted.append(m_fake.clipboard.text().value_or(QString()));
    };
    m_fake.accessibility = FakeAccessibility();
    m_fake.accessibility.byPid[kEditor.pid].selectedText = kSelection;
    m_bridge = std::make_unique<TextBridge>(m_fake.parts(), *m_settings);
    m_runner = FakeRunner();
    m_presenter = FakePresenter();
    m_events = FakeEvents();
    m_model = std::make_unique<AppModel>(
        AppModel::Parts{*m_settings, *m_auth, *m_prompts, m_runner, *m_bridge, m_events, m_presenter});
    m_list = std::make_unique<PromptListModel>(*m_prompts, *m_model);
    new QAbstractItemModelTester(m_list.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_list.get());
    signIn();
}

void TestAppModel::cleanup()
{
    m_list.reset();
    m_model.reset();
    QFile::remove(PromptStore::cachePath(QStringLiteral("u1")));
}

void TestAppModel::signIn()
{
    // As after an earlier session: a stored user with a refresh token, and that account's cached prompts.
    m_secrets.items.insert(QStringLiteral("auth.refreshToken"), QStringLiteral("refresh"));
    m_state->setAuthUser(AuthUser{"u1", "ada@example.com", "Ada"}.toJson());
    runTask(m_auth->restore());
    m_auth->setTokenForTesting(QStringLiteral("token"), QDateTime::currentDateTimeUtc().addSecs(3600));
    cachePrompts({"Fix", "Shorten", "Friendlier"});
}

// The account's cached prompts, as loaded at start-up.
void TestAppModel::cachePrompts(const QStringList &titles)
{
    QList<Prompt> prompts;
    for (int i = 0; i < titles.size(); ++i)
        prompts.append(prompt(i, titles[i]));
    cacheList(prompts);
}

void TestAppModel::cacheList(const QList<Prompt> &prompts)
{
    QJsonArray cached;
    for (const Prompt &each : prompts)
        cached.append(each.toJson());
    QFile file(PromptStore::cachePath(QStringLiteral("u1")));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(cached).toJson());
    file.close();
    m_prompts->loadCache();
    QCOMPARE(m_prompts->prompts().size(), prompts.size());
}

QVariant TestAppModel::listValue(int row, const QByteArray &role) const
{
    return m_list->index(row).data(m_list->roleNames().key(role));
}

void TestAppModel::hotKeyRun_data()
{
    QTest::addColumn<bool>("sidebarVisible");
    QTest::addColumn<bool>("autoReplace");
    QTest::addColumn<bool>("appQuits");
    QTest::addColumn<bool>("editorFetches"); // else only a clipboard manager fetches the paste
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QStringList>("huds");
    QTest::addColumn<QStringList>("sidebar");
    const QString working = QStringLiteral("Shorten…");
    QTest::newRow("quiet, pasted") << false << true << false << true << true
                                   << QStringList{working, QStringLiteral("Done · ~5m saved")} << QStringList{};
    QTest::newRow("quiet, auto-replace off")
        << false << false << false << true << false << QStringList{working, "Done"} << QStringList{"other"};
    QTest::newRow("quiet, the application quit meanwhile")
        << false << true << true << true << false << QStringList{working, "Done"} << QStringList{"other"};
    QTest::newRow("quiet, the application ignored the paste")
        << false << true << false << false << false << QStringList{working, "Couldn't paste; the answer is here"}
        << QStringList{"other"};
    QTest::newRow("sidebar visible") << true << true << false << true << true << QStringList{} << QStringList{};
}

void TestAppModel::hotKeyRun()
{
    QFETCH(bool, sidebarVisible);
    QFETCH(bool, autoReplace);
    QFETCH(bool, appQuits);
    QFETCH(bool, editorFetches);
    QFETCH(bool, replaced);
    QFETCH(QStringList, huds);
    QFETCH(QStringList, sidebar);
    m_presenter.visible = sidebarVisible;
    m_settings->setAutoReplace(autoReplace);
    if (appQuits)
        m_runner.during = [this] { m_fake.windows.gone.append(kEditor); };
    m_fake.clipboard.fetchedBy = QList<qint64>();
    m_fake.clipboard.reader = editorFetches ? kEditor.pid : 5005;

    m_model->runPrompt(1);
    QTRY_VERIFY(!m_model->runningId());

    QCOMPARE(m_runner.texts, QStringList{"two words"}); // trimmed for the model
    const bool sent = replaced || !editorFetches;
    QCOMPARE(m_pasted, sent ? QStringList{"  Rewritten.\n"} : QStringList{});
    const RunOutcome expected{"Shorten", "Rewritten.", QStringLiteral("L3afpad"), replaced, true, 300, !editorFetches};
    QCOMPARE(m_model->outcome(), expected);
    QStringList shown;
    for (const HudMessage &hud : std::as_const(m_presenter.huds))
        shown.append(hud.text);
    QCOMPARE(shown, huds);
    if (!huds.isEmpty()) {
        QCOMPARE(m_presenter.huds.first(), (HudMessage{"Shorten…", "sparkles", true, std::nullopt}));
        QCOMPARE(m_presenter.huds.last().symbol,
                 editorFetches ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle"));
        QCOMPARE(m_presenter.huds.last().autoHide, editorFetches ? 1.8 : 3.5);
    }
    QCOMPARE(m_presenter.sidebarSources, sidebar);
    QCOMPARE(m_model->notice(), Notice());

    QCOMPARE(m_events.names(), QStringList{"prompt_run"});
    const QVariantMap properties = m_events.events.first().second;
    QCOMPARE(properties.value("prompt").toString(), QStringLiteral("custom"));
    QCOMPARE(properties.value("source").toString(), QStringLiteral("hotkey"));
    QCOMPARE(properties.value("provider").toString(), QStringLiteral("scrivlo"));
    QCOMPARE(properties.value("tokens").toLongLong(), 42);
    QCOMPARE(properties.value("seconds_saved").toLongLong(), 300);
    QCOMPARE(properties.value("input_words").toLongLong(), 2);
    QVERIFY(properties.value("duration_ms").toLongLong() >= 0);
}

void TestAppModel::failures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<Notice>("notice");
    QTest::addColumn<HudMessage>("hud");
    QTest::addColumn<QStringList>("sidebar");
    QTest::addColumn<QStringList>("events");
    const QString access = QStringLiteral("Scrivlo needs Accessibility access to read your selected text.");
    const QString select = QStringLiteral("Select some text in any app first, then pick a prompt.");
    const QString limit = QStringLiteral("You've used today's 50 free runs.");
    const QString offline = QStringLiteral("Can't connect. Check your internet connection and try again.");
    const QString problem = QStringLiteral("exclamationmark.circle");
    QTest::newRow("no accessibility") << "untrusted" << Notice::error(access) << HudMessage{access, problem, false, 3.5}
                                      << QStringList{} << QStringList{};
    QTest::newRow("no selection") << "blank" << Notice::error(select) << HudMessage{select, problem, false, 3.5}
                                  << QStringList{} << QStringList{};
    QTest::newRow("daily limit") << "limit" << Notice::limit(limit)
                                 << HudMessage{"Daily limit reached", "hourglass", false, 1.8} << QStringList{"other"}
                                 << QStringList{"limit_reached"};
    QTest::newRow("offline") << "offline" << Notice::error(offline) << HudMessage{offline, problem, false, 3.5}
                             << QStringList{} << QStringList{"prompt_run_failed"};
}

void TestAppModel::failures()
{
    QFETCH(QString, situation);
    QFETCH(Notice, notice);
    QFETCH(HudMessage, hud);
    QFETCH(QStringList, sidebar);
    QFETCH(QStringList, events);
    const RunOutcome earlier{"Fix", "Earlier.", std::nullopt, false, false, 300};
    m_runner.answer = earlier.output; // an earlier result, kept through the failure
    m_model->setScratchText(QStringLiteral("typed"));
    m_model->setScratchOpen(true);
    runTask(m_model->run(prompt(0, "Fix"), false));
    QCOMPARE(m_model->outcome(), earlier);
    m_presenter.huds.clear();
    m_events.events.clear();

    if (situation == u"untrusted")
        m_fake.accessibility.trusted = false;
    if (situation == u"blank")
        m_fake.accessibility.byPid[kEditor.pid].selectedText = QStringLiteral(" \n"); // and the copy gets nothing
    if (situation == u"limit")
        m_runner.failure = AppError::limit(notice.text);
    if (situation == u"offline")
        m_runner.failure = AppError::message(notice.text);

    runTask(m_model->run(prompt(1, "Shorten"), true));
    QCOMPARE(m_model->notice(), notice);
    QCOMPARE(m_presenter.huds.last(), hud);
    QCOMPARE(m_presenter.sidebarSources, sidebar);
    QCOMPARE(m_events.names(), events);
    if (situation == u"offline")
        QCOMPARE(m_events.events.first().second, (QVariantMap{{"provider", "scrivlo"}}));
    QCOMPARE(m_model->accessibilityOk(), situation != u"untrusted");
    QCOMPARE(m_model->outcome(), earlier);
    QVERIFY(!m_model->runningId());
}

void TestAppModel::notSignedInOpensTheSidebar()
{
    runTask(m_auth->signOut());
    m_presenter.sidebarSources.clear();
    m_model->setNotice(Notice::info(QStringLiteral("kept")));
    runTask(m_model->run(prompt(0, "Fix"), true));
    QCOMPARE(m_presenter.sidebarSources, QStringList{"other"});
    QCOMPARE(m_model->notice(), Notice::info(QStringLiteral("kept")));
    QVERIFY(m_runner.texts.isEmpty());
    QVERIFY(m_presenter.huds.isEmpty());
}

void TestAppModel::scratchPadOnlyFromTheSidebar()
{
    m_model->setScratchOpen(true);
    m_model->setScratchText(QStringLiteral("   "));
    runTask(m_model->run(prompt(0, "Fix"), false)); // only spaces: the selection is used
    QCOMPARE(m_runner.texts.last(), QStringLiteral("two words"));
    QCOMPARE(m_events.events.last().second.value("source").toString(), QStringLiteral("sidebar"));
    QCOMPARE(m_events.events.last().second.value("prompt").toString(), QStringLiteral("fix_grammar"));

    m_model->setScratchText(QStringLiteral(" typed text "));
    runTask(m_model->run(prompt(0, "Fix"), true)); // a hot key always takes the selection
    QCOMPARE(m_runner.texts.last(), QStringLiteral("two words"));

    m_fake.input.chords.clear();
    runTask(m_model->run(prompt(0, "Fix"), false, QStringLiteral("selection_button")));
    QCOMPARE(m_runner.texts.last(), QStringLiteral("typed text"));
    QVERIFY(m_fake.input.chords.isEmpty()); // nothing pasted anywhere
    QCOMPARE(m_model->outcome(), (RunOutcome{"Fix", "Rewritten.", std::nullopt, false, false, 300}));
    QCOMPARE(m_events.events.last().second.value("source").toString(), QStringLiteral("selection_button"));
    QCOMPARE(m_events.events.last().second.value("input_words").toLongLong(), 2);
}

void TestAppModel::readOnlyDesktopShowsTheAnswerInstead()
{
    // Wayland without a way to type: the selection is read through accessibility, nothing is pasted, and the
    // answer waits in the result card.
    m_fake.accessibility.trusted = false;
    m_fake.accessibility.readsUntrusted = true;
    runTask(m_model->run(prompt(0, "Fix"), true));
    QCOMPARE(m_runner.texts, QStringList{kSelection.trimmed()});
    QVERIFY(m_fake.input.chords.isEmpty());
    QVERIFY(m_pasted.isEmpty());
    QCOMPARE(m_model->notice(), Notice());
    QVERIFY(m_model->outcome());
    QCOMPARE(m_model->outcome()->output, QStringLiteral("Rewritten."));
    QVERIFY(!m_model->outcome()->replaced);
    QCOMPARE(m_presenter.huds.last().text, QStringLiteral("Done"));
    QCOMPARE(m_presenter.sidebarSources.size(), 1);

    // Neither read nor typed: the run stops before the selection, as before.
    m_fake.accessibility.readsUntrusted = false;
    runTask(m_model->run(prompt(0, "Fix"), true));
    QCOMPARE(m_runner.texts.size(), 1);
    QCOMPARE(m_model->notice().text, QStringLiteral("Scrivlo needs Accessibility access to read your selected text."));
}

void TestAppModel::oneRunAtATime()
{
    m_runner.delay = 300ms;
    m_model->runPrompt(0);
    m_model->runPrompt(1); // refused without a word
    QTRY_VERIFY(!m_model->runningId());
    QCOMPARE(m_runner.texts.size(), 1);
    QCOMPARE(m_presenter.huds.size(), 2); // the first run's spinner and its result

    m_model->runPrompt(3);
    QCOMPARE(m_presenter.huds.last(), (HudMessage{"No prompt 4 yet", "exclamationmark.circle", false, 1.8}));
    QCOMPARE(m_runner.texts.size(), 1);
}

void TestAppModel::resultCardButtons()
{
    m_settings->setAutoReplace(false);
    runTask(m_model->run(prompt(0, "Fix"), false));
    QVERIFY(!m_model->outcome()->replaced);

    m_fake.clipboard.fetchedBy = QList<qint64>(); // only a clipboard manager fetches the paste: the card says so
    m_fake.clipboard.reader = 5005;
    runTask(m_model->replaceWithOutcome());
    QVERIFY(!m_model->outcome()->replaced);
    QCOMPARE(m_model->outcome()->problem(), QStringLiteral("Couldn't paste; the answer is here"));
    m_fake.clipboard.fetchedBy.reset();
    m_pasted.clear();

    runTask(m_model->replaceWithOutcome());
    QCOMPARE(m_pasted, QStringList{"Rewritten."}); // the bare answer
    QVERIFY(!m_model->outcome()->pasteFailed);
    QVERIFY(m_model->outcome()->replaced);

    runTask(m_model->undoOutcome());
    QCOMPARE(m_fake.input.chords.last().key, Qt::Key_Z);
    QVERIFY(!m_model->outcome()->replaced);

    // The undone text came back unselected, as in most editors: Replace pastes nothing beside it, and says why.
    const QString selection = m_fake.accessibility.byPid[kEditor.pid].selectedText.value_or(QString());
    m_fake.accessibility.byPid[kEditor.pid].selectedText = QString();
    m_pasted.clear();
    runTask(m_model->replaceWithOutcome());
    QVERIFY(m_pasted.isEmpty());
    QVERIFY(!m_model->outcome()->replaced);
    QCOMPARE(m_model->notice().text, AppModel::replaceNeedsSelectionText());
    // Selected again: the answer replaces it.
    m_fake.accessibility.byPid[kEditor.pid].selectedText = selection;
    runTask(m_model->replaceWithOutcome());
    QCOMPARE(m_pasted, QStringList{"Rewritten."});
    QVERIFY(m_model->outcome()->replaced);

    m_fake.windows.gone.append(kEditor);
    const int chords = int(m_fake.input.chords.size());
    runTask(m_model->undoOutcome()); // the application quit: nothing sent, the card still says undone
    QCOMPARE(m_fake.input.chords.size(), chords);
    QVERIFY(!m_model->outcome()->replaced);

    m_model->useOutcomeAsInput();
    QVERIFY(!m_model->outcome());
    QVERIFY(m_model->scratchOpen());
    QCOMPARE(m_model->scratchText(), QStringLiteral("Rewritten."));
}

// The cards as the sidebar shows them: what each says and offers, and that each button reaches the model.
void TestAppModel::cardsFollowTheOutcome()
{
    CardsController cards({*m_model, m_fake.clipboard, {}});
    QVERIFY(!cards.resultShown());
    runTask(m_model->run(prompt(0, "Fix"), false)); // replaced in the editor
    QVERIFY(cards.resultShown());
    QCOMPARE(cards.resultSymbol(), QStringLiteral("checkmark.circle.fill"));
    QVERIFY(cards.resultTitle().startsWith(QStringLiteral("Replaced in ")));
    QVERIFY(cards.resultTitle() != QStringLiteral("Replaced in your app"));
    QVERIFY(cards.offersUndo() && !cards.offersReplace() && !cards.offersUseAsInput());
    QCOMPARE(cards.savedText(), QStringLiteral("~5m saved"));

    QSignalSpy changed(&cards, &CardsController::resultChanged);
    cards.undo();
    QTRY_VERIFY(cards.offersReplace() && !cards.offersUndo());
    cards.replace();
    QTRY_VERIFY(cards.offersUndo() && !cards.offersReplace());
    QVERIFY(changed.size() >= 2);
    cards.closeResult();
    QVERIFY(!cards.resultShown() && !m_model->hasOutcome());

    // From an application without a name, and worth no time.
    const AppHandle nameless{12, 1002, QString(), QStringLiteral("untitled")};
    m_fake.accessibility.byPid[nameless.pid].selectedText = kSelection;
    m_fake.windows.switchTo(nameless);
    m_runner.answer = QStringLiteral("**Bold** answer");
    m_runner.seconds = 0;
    runTask(m_model->run(prompt(0, "Fix"), false));
    QCOMPARE(cards.resultTitle(), QStringLiteral("Replaced in your app"));
    QCOMPARE(cards.savedText(), QString());
    QCOMPARE(cards.resultText(), QStringLiteral("<b>Bold</b> answer"));
}

void TestAppModel::cardsCopyRichAndPlain()
{
    CardsController cards({*m_model, m_fake.clipboard, {}});
    m_runner.answer = QStringLiteral("## Title\n- *one*");
    runTask(m_model->run(prompt(0, "Fix"), false));
    QCOMPARE(cards.copyLabel(), QStringLiteral("Copy"));
    cards.copy();
    QTRY_COMPARE(m_fake.clipboard.content.formats.size(), 3);
    QStringList types;
    for (const auto &[type, bytes] : m_fake.clipboard.content.formats)
        types.append(type);
    QCOMPARE(types, (QStringList{"text/html", "text/rtf", "text/plain"}));
    QCOMPARE(m_fake.clipboard.content.formats.last().second, QByteArray("Title\n• one"));
    QVERIFY(cards.copied());
    QCOMPARE(cards.copyLabel(), QStringLiteral("Copied"));
    QCOMPARE(cards.copySymbol(), QStringLiteral("checkmark"));

    // A second click within 1.4 s keeps "Copied" until 1.4 s after the first.
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(700);
    cards.copy();
    QTRY_VERIFY_WITH_TIMEOUT(!cards.copied(), 3000);
    QVERIFY2(clock.elapsed() < 1400 + 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(cards.copyLabel(), QStringLiteral("Copy"));
}

void TestAppModel::cardsNotice()
{
    int opened = 0;
    CardsController cards({*m_model, m_fake.clipboard, [&opened] { ++opened; }});
    QVERIFY(!cards.noticeShown());
    const struct
    {
        Notice notice;
        QString symbol;
        bool ownKey;
    } cases[] = {
        {Notice::info(QStringLiteral("i")), QStringLiteral("info.circle"), false},
        {Notice::error(QStringLiteral("e")), QStringLiteral("exclamationmark.triangle.fill"), false},
        {Notice::limit(QStringLiteral("l")), QStringLiteral("hourglass"), true},
    };
    for (const auto &c : cases) {
        m_model->setNotice(c.notice);
        QVERIFY(cards.noticeShown());
        QCOMPARE(cards.noticeText(), c.notice.text);
        QCOMPARE(cards.noticeSymbol(), c.symbol);
        QCOMPARE(cards.noticeOffersOwnKey(), c.ownKey);
        cards.closeNotice();
        QVERIFY(!cards.noticeShown());
        QCOMPARE(m_model->notice(), Notice());
    }
    cards.addOwnKey();
    QCOMPARE(opened, 1);
}

void TestAppModel::cardsScratchPad()
{
    CardsController cards({*m_model, m_fake.clipboard, {}});
    QCOMPARE(cards.scratchSymbol(), QStringLiteral("chevron.up"));
    cards.toggleScratch();
    QVERIFY(m_model->scratchOpen());
    QCOMPARE(cards.scratchSymbol(), QStringLiteral("chevron.down"));
    QVERIFY(cards.scratchPlaceholderShown());
    m_model->setScratchText(QStringLiteral("x"));
    QVERIFY(!cards.scratchPlaceholderShown());

    // A run on the pad's text offers "Use as input", never "Replace" or "Undo".
    m_model->setScratchText(QStringLiteral("typed text"));
    runTask(m_model->run(prompt(0, "Fix"), false));
    QVERIFY(cards.offersUseAsInput() && !cards.offersReplace() && !cards.offersUndo());
    QCOMPARE(cards.resultTitle(), QStringLiteral("Fix"));
    QCOMPARE(cards.resultSymbol(), QStringLiteral("text.alignleft"));
    cards.useAsInput();
    QVERIFY(!cards.resultShown());
    QCOMPARE(m_model->scratchText(), QStringLiteral("Rewritten."));
    m_model->setScratchText(QString());
    QVERIFY(cards.scratchPlaceholderShown());
    cards.toggleScratch();
    QVERIFY(!m_model->scratchOpen());
}

void TestAppModel::resetDropsTheAccountsResult()
{
    runTask(m_model->run(prompt(0, "Fix"), false));
    m_model->setNotice(Notice::info(QStringLiteral("tip")));
    QSignalSpy outcome(m_model.get(), &AppModel::outcomeChanged);
    m_model->reset();
    QVERIFY(!m_model->outcome());
    QVERIFY(!m_model->hasOutcome());
    QCOMPARE(m_model->notice(), Notice());
    QCOMPARE(outcome.size(), 1);
}

void TestAppModel::promptListRowsAndRoles()
{
    QSignalSpy inserted(m_list.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(m_list.get(), &QAbstractItemModel::modelReset);
    QStringList titles{"Fix", "Shorten", "Friendlier"};
    for (int i = 4; i <= 12; ++i)
        titles.append(QStringLiteral("Prompt %1").arg(i));
    cachePrompts(titles);
    QCOMPARE(inserted.size(), 1); // the nine new rows after the three kept
    QCOMPARE(reset.size(), 0);
    QCOMPARE(m_list->rowCount(), 12);
    QCOMPARE(listValue(0, "promptId").toString(), QStringLiteral("p0"));
    QCOMPARE(listValue(0, "title").toString(), QStringLiteral("Fix"));
    QCOMPARE(listValue(0, "instruction").toString(), QStringLiteral("Do Fix."));
    QCOMPARE(listValue(0, "symbol").toString(), QStringLiteral("sparkles"));
    QCOMPARE(listValue(0, "templateKey").toString(), QStringLiteral("fix_grammar"));
    QCOMPARE(listValue(1, "templateKey").toString(), QString()); // the user's own
    QCOMPARE(listValue(0, "running").toBool(), false);
    // The hot keys of the first nine; none from the tenth on.
    QCOMPARE(listValue(0, "hotKeyLabel").toString(), QStringLiteral("Ctrl+Alt+1"));
    QCOMPARE(listValue(8, "hotKeyLabel").toString(), QStringLiteral("Ctrl+Alt+9"));
    QCOMPARE(listValue(9, "hotKeyLabel").toString(), QString());
    QCOMPARE(listValue(11, "hotKeyLabel").toString(), QString());

    m_prompts->clear(); // signed out
    QCOMPARE(m_list->rowCount(), 0);
}

void TestAppModel::promptListRowStates_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<bool>>("dimmed");
    QTest::addColumn<QList<bool>>("canMoveUp");
    QTest::addColumn<QList<bool>>("canMoveDown");
    QTest::newRow("idle, whole list") << ""
                                      << "" << QList<bool>{false, false, false} << QList<bool>{false, true, true}
                                      << QList<bool>{true, true, false};
    QTest::newRow("one runs: the others wait")
        << "p1"
        << "" << QList<bool>{true, false, true} << QList<bool>{false, true, true} << QList<bool>{true, true, false};
    QTest::newRow("searched: nothing moves") << ""
                                             << "fix" << QList<bool>{false, false, false}
                                             << QList<bool>{false, false, false} << QList<bool>{false, false, false};
    QTest::newRow("a search of spaces still is one")
        << ""
        << "  " << QList<bool>{false, false, false} << QList<bool>{false, false, false}
        << QList<bool>{false, false, false};
}

void TestAppModel::promptListRowStates()
{
    QFETCH(QString, running);
    QFETCH(QString, search);
    QFETCH(QList<bool>, dimmed);
    QFETCH(QList<bool>, canMoveUp);
    QFETCH(QList<bool>, canMoveDown);
    m_model->setSearch(search);
    if (!running.isEmpty()) {
        m_runner.delay = 200ms;
        m_model->runFromSidebar(running);
    }
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(listValue(row, "running").toBool(), listValue(row, "promptId").toString() == running);
        QCOMPARE(listValue(row, "dimmed").toBool(), dimmed[row]);
        QCOMPARE(listValue(row, "canMoveUp").toBool(), canMoveUp[row]);
        QCOMPARE(listValue(row, "canMoveDown").toBool(), canMoveDown[row]);
    }
    QTRY_VERIFY(!m_model->runningId());
    QVERIFY(!listValue(0, "dimmed").toBool());
}

void TestAppModel::promptListChangesKeepTheRows()
{
    // Each change of the store reaches the views as the change it is, so a scrolled list stays in place.
    QSignalSpy inserted(m_list.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_list.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(m_list.get(), &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(m_list.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(m_list.get(), &QAbstractItemModel::dataChanged);
    Prompt second = prompt(1, QStringLiteral("Shorten"));
    Prompt third = prompt(2, QStringLiteral("Friendlier"));
    std::swap(second.order, third.order);
    cacheList({prompt(0, QStringLiteral("Fix")), third, second}); // a move up, as a sync brings it
    QCOMPARE(moved.size(), 1);
    QCOMPARE(listValue(1, "promptId").toString(), QStringLiteral("p2"));
    QCOMPARE(listValue(1, "hotKeyLabel").toString(), QStringLiteral("Ctrl+Alt+2"));
    QCOMPARE(listValue(2, "promptId").toString(), QStringLiteral("p1"));
    QVERIFY(!changed.isEmpty());
    cachePrompts({"Fix", "Shorten"}); // a sync that lost one
    QCOMPARE(removed.size(), 1);
    cachePrompts({"Fix", "Shorten", "Friendlier", "Longer"});
    QCOMPARE(inserted.size(), 1);
    cachePrompts({"Other"}); // the first renamed, the rest gone: rows removed, the kept one redrawn
    QCOMPARE(listValue(0, "title").toString(), QStringLiteral("Other"));
    QCOMPARE(removed.size(), 2);
    QCOMPARE(reset.size(), 0);
    m_prompts->clear();
    QCOMPARE(m_list->rowCount(), 0);
}

void TestAppModel::promptListShowsTheRunningRow()
{
    QSignalSpy changed(m_list.get(), &QAbstractItemModel::dataChanged);
    m_runner.delay = 200ms;
    m_model->runFromSidebar(QStringLiteral("p2"));
    QVERIFY(m_model->runningId());
    QVERIFY(listValue(2, "running").toBool());
    QVERIFY(!listValue(1, "running").toBool());
    QCOMPARE(changed.size(), 1); // every row: the others are dimmed
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 2);
    QTRY_VERIFY(!m_model->runningId());
    QVERIFY(!listValue(2, "running").toBool());
    QCOMPARE(changed.size(), 2);

    m_model->runFromSidebar(QStringLiteral("gone")); // a prompt deleted meanwhile: nothing runs
    QVERIFY(!m_model->runningId());
    QCOMPARE(m_runner.texts.size(), 1);
}

void TestAppModel::promptSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("empty shows all") << "" << QStringList{"p0", "p1", "p2"};
    QTest::newRow("only spaces shows all") << "  \n " << QStringList{"p0", "p1", "p2"};
    QTest::newRow("title, any case, trimmed") << " SHORT " << QStringList{"p1"};
    QTest::newRow("instruction too") << "do fr" << QStringList{"p2"};
    QTest::newRow("order kept") << "i" << QStringList{"p0", "p2"};
    QTest::newRow("capitals find lower case") << "DO SHORT" << QStringList{"p1"};
    QTest::newRow("nothing") << "zebra" << QStringList{};
}

void TestAppModel::promptSearch()
{
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    PromptFilterModel filter;
    filter.setSourceModel(m_list.get());
    filter.setSearch(search);
    QStringList shown;
    for (int row = 0; row < filter.rowCount(); ++row)
        shown.append(filter.index(row, 0).data(m_list->roleNames().key("promptId")).toString());
    QCOMPARE(shown, ids);
    // A row's hot key is its place in the whole list, not in the filtered one.
    if (!ids.isEmpty())
        QCOMPARE(filter.index(0, 0).data(m_list->roleNames().key("hotKeyLabel")).toString(),
                 HotKeys::describe(Qt::Key(Qt::Key_1 + ids.first().mid(1).toInt())));
}

// A caret blink lays out its whole paragraph again: with a megabyte pasted into the scratch pad it kept the idle
// agent busy, so the caret stays still while the text is that long, and blinks as before once it is not.
void TestAppModel::aLongScratchTextHoldsTheCaretStill()
{
    CardsController cards({*m_model, m_fake.clipboard, {}});
    QStyleHints *hints = QGuiApplication::styleHints();
    hints->setCursorFlashTime(1000);
    m_model->setScratchText(QString(300'000, u'x'));
    QCOMPARE(hints->cursorFlashTime(), 0);
    m_model->setScratchText(QString(300'001, u'y')); // still long: nothing to put back yet
    QCOMPARE(hints->cursorFlashTime(), 0);
    m_model->setScratchText(QStringLiteral("a few words"));
    QCOMPARE(hints->cursorFlashTime(), 1000);
}

QTEST_MAIN(TestAppModel)
#include "tst_appmodel.moc"
