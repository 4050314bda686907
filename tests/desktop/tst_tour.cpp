#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "desktop/appiconprovider.h"
#include "desktop/installedapps.h"
#include "desktop/onboardingcontroller.h"
#include "desktop/tourcontent.h"
#include "desktop/windowmanager.h"
#include "fakes.h"
#include "taskrunner.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

class RecordedEvents : public EventLog
{
public:
    QList<std::pair<QString, QVariantMap>> events;
    void log(const QString &name, const QVariantMap &params) override { events.append({name, params}); }
    [[nodiscard]] QList<QVariantMap> named(const QString &name) const
    {
        QList<QVariantMap> found;
        for (const auto &[event, params] : events) {
            if (event == name)
                found.append(params);
        }
        return found;
    }
};

QVariantMap stepEvent(const char *step)
{
    return {{"step", QString::fromLatin1(step)}};
}

// A desktop entry in `folder`/applications.
void writeEntry(const QString &folder, const QString &id, const QString &name, const QString &icon,
                const QString &extra = {})
{
    QVERIFY(QDir().mkpath(folder + "/applications"));
    QFile file(folder + "/applications/" + id + ".desktop");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %U\nIcon=%3\n%4")
                   .arg(name, id, icon, extra)
                   .toUtf8());
}

void writePng(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path));
}

} // namespace

// The tour: its steps and the events they report, its one window and how it ends, and what its steps show
// of this computer and this account.
class TestTour : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void stepsAndFurthest();
    void buttonTexts_data();
    void buttonTexts();
    void showOpensOneCentredWindow();
    void showAgainKeepsTheStep();
    void endings_data();
    void endings();
    void reopeningStartsOver();

    void firstName_data();
    void firstName();
    void examples();
    void hotkeyRows_data();
    void hotkeyRows();

    void installedApps();
    void installedAppsKeepTheTableOrder();

private:
    void signIn(const QString &name, const QStringList &prompts);

    QTemporaryDir m_icons;
    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    RecordedEvents m_events;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Firestore> m_database;
    std::unique_ptr<PromptStore> m_prompts;
    std::unique_ptr<WindowManager> m_windows;
    std::unique_ptr<OnboardingController> m_onboarding;
    std::optional<QRect> m_area;
    QStringList m_sidebar;
};

void TestTour::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A small icon theme of our own, so that nothing depends on what this machine has installed.
    QVERIFY(m_icons.isValid());
    QFile index(m_icons.filePath("fake/index.theme"));
    QVERIFY(QDir().mkpath(m_icons.filePath("fake")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Fake\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    for (const char *name : {"thunderbird", "telegram", "slack", "texteditor", "writer", "kate", "chrome", "firefox",
                             "chromium", "kmail", "signal", "whatsapp", "evolution"})
        writePng(m_icons.filePath(QStringLiteral("fake/48x48/apps/%1.png").arg(QLatin1String(name))));
    QIcon::setThemeSearchPaths({m_icons.path()});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName("fake");
}

void TestTour::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_secrets.items.clear();
    m_events = RecordedEvents();
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir->filePath("Scrivlo.conf"));
    m_state = std::make_unique<AppState>(m_dir->filePath("Scrivlo.conf"));
    m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
    m_database = std::make_unique<Firestore>(*m_auth);
    m_prompts = std::make_unique<PromptStore>(*m_auth, *m_database);
    m_windows = std::make_unique<WindowManager>(m_events, [](WindowManager::Kind, const std::optional<Prompt> &) {
        auto *window = new QWindow;
        window->resize(OnboardingController::kSize);
        return window;
    });
    m_area = QRect(100, 50, 1920, 1080);
    m_sidebar.clear();
    m_onboarding = std::make_unique<OnboardingController>(
        OnboardingController::Parts{*m_windows, *m_settings, m_events, [this] { return m_area; },
                                    [this](const QString &source) { m_sidebar.append(source); }});
}

void TestTour::cleanup()
{
    m_onboarding.reset();
    m_windows.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTour::signIn(const QString &name, const QStringList &prompts)
{
    QJsonArray cached;
    for (int i = 0; i < prompts.size(); ++i) {
        Prompt prompt;
        prompt.id = QStringLiteral("p%1").arg(i);
        prompt.title = prompts[i];
        prompt.instruction = QStringLiteral("Do it.");
        prompt.icon = QStringLiteral("sparkles");
        prompt.order = i;
        cached.append(prompt.toJson());
    }
    QFile file(PromptStore::cachePath(QStringLiteral("u1")));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(cached).toJson());
    file.close();
    m_secrets.items.insert(QStringLiteral("auth.refreshToken"), QStringLiteral("refresh"));
    m_state->setAuthUser(AuthUser{"u1", "ada@example.com", name}.toJson());
    runTask(m_auth->restore());
    m_prompts->loadCache();
    QCOMPARE(m_prompts->prompts().size(), prompts.size());
}

void TestTour::stepsAndFurthest()
{
    m_onboarding->show();
    TourModel &tour = *m_onboarding->tour();
    QCOMPARE(tour.step(), TourModel::Step::Welcome);
    QVERIFY(!tour.canGoBack());
    tour.back(); // nothing before the first step
    m_onboarding->advance();
    tour.back();
    QCOMPARE(m_events.named("onboarding_step"),
             (QList<QVariantMap>{stepEvent("welcome"), stepEvent("howItWorks"), stepEvent("welcome")}));
    QCOMPARE(tour.step(), TourModel::Step::Welcome);
    QCOMPARE(tour.furthest(), TourModel::Step::HowItWorks);

    tour.go(TourModel::Step::FindIt);
    tour.go(TourModel::Step::Permission);
    QCOMPARE(tour.furthest(), TourModel::Step::FindIt);
    QCOMPARE(tour.progressText(), QStringLiteral("Step 3 of 7"));
    tour.go(TourModel::Step(9)); // no such step
    QCOMPARE(tour.step(), TourModel::Step::Permission);
    QCOMPARE(m_events.named("onboarding_step").last(), stepEvent("permission"));

    const QStringList names{"welcome", "howItWorks", "permission", "everywhere", "hotkeys", "findIt", "done"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(TourModel::name(TourModel::Step(i)), names[i]);
    QCOMPARE(TourModel::stepCount(), 7);
    QVERIFY(m_events.named("onboarding_done").isEmpty());
}

void TestTour::buttonTexts_data()
{
    QTest::addColumn<TourModel::Step>("step");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("back");
    QTest::newRow("welcome") << TourModel::Step::Welcome << "Show me how" << false;
    QTest::newRow("howItWorks") << TourModel::Step::HowItWorks << "Next" << true;
    QTest::newRow("findIt") << TourModel::Step::FindIt << "Next" << true;
    QTest::newRow("done") << TourModel::Step::Done << "Got it, let's go" << true;
}

void TestTour::buttonTexts()
{
    QFETCH(TourModel::Step, step);
    QFETCH(QString, text);
    QFETCH(bool, back);
    TourModel tour(m_events);
    tour.go(step);
    QCOMPARE(tour.nextText(), text);
    QCOMPARE(tour.canGoBack(), back);
}

void TestTour::showOpensOneCentredWindow()
{
    m_onboarding->show();
    QVERIFY(m_onboarding->isOpen());
    QWindow *window = m_onboarding->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->title(), QStringLiteral("Welcome to Scrivlo"));
    // Centred on the working screen's visible area: (midX − 440, midY − 300, 880, 600).
    QCOMPARE(window->geometry(), QRect(100 + 960 - 440, 50 + 540 - 300, 880, 600));
    QCOMPARE(m_events.events, (QList<std::pair<QString, QVariantMap>>{{"onboarding_step", stepEvent("welcome")}}));
    QVERIFY(!m_settings->tourDone());
}

void TestTour::showAgainKeepsTheStep()
{
    m_onboarding->show();
    QWindow *window = m_onboarding->window();
    TourModel *tour = m_onboarding->tour();
    tour->go(TourModel::Step::Hotkeys);
    window->setWindowStates(Qt::WindowMinimized);
    const qsizetype logged = m_events.events.size();
    m_onboarding->show();
    QCOMPARE(m_onboarding->window(), window);
    QCOMPARE(m_onboarding->tour(), tour);
    QCOMPARE(tour->step(), TourModel::Step::Hotkeys);
    QVERIFY(!(window->windowStates() & Qt::WindowMinimized));
    QCOMPARE(m_events.events.size(), logged);
}

void TestTour::endings_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<TourModel::Step>("reached");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("welcomeSeen");
    QTest::newRow("last button") << "button" << TourModel::Step::Done << "completed" << true;
    QTest::newRow("skip tour") << "skip" << TourModel::Step::Everywhere << "skipped" << false;
    QTest::newRow("close button") << "close" << TourModel::Step::Hotkeys << "skipped" << false;
}

void TestTour::endings()
{
    QFETCH(QString, how);
    QFETCH(TourModel::Step, reached);
    QFETCH(QString, result);
    QFETCH(bool, welcomeSeen);

    m_onboarding->show();
    m_onboarding->tour()->go(reached);
    m_onboarding->tour()->go(TourModel::Step(int(reached) - 1)); // the furthest step is reported, not the last
    if (how == u"button") {
        m_onboarding->tour()->go(TourModel::Step::Done);
        m_onboarding->advance();
        m_onboarding->advance(); // a second click while the window closes
    } else if (how == u"skip") {
        m_onboarding->finish(false);
    } else {
        m_onboarding->window()->close();
    }
    QVERIFY(!m_onboarding->isOpen());
    QVERIFY(m_onboarding->finished());
    QCOMPARE(m_events.named("onboarding_done"),
             (QList<QVariantMap>{{{"result", result}, {"step", TourModel::name(reached)}}}));
    QVERIFY(m_settings->tourDone());
    QCOMPARE(m_settings->welcomeSeen(), welcomeSeen);
    QCOMPARE(m_sidebar, welcomeSeen ? QStringList{"onboarding"} : QStringList{});
    QTRY_VERIFY(!m_windows->tourWindow()); // forgotten, so the next show builds a new one
}

void TestTour::reopeningStartsOver()
{
    m_onboarding->show();
    const QPointer<QWindow> first = m_onboarding->window();
    m_onboarding->tour()->go(TourModel::Step::FindIt);
    m_onboarding->finish(false);
    m_area.reset(); // no working screen known: the platform places it
    m_onboarding->show(); // at once, before the closed window is deleted
    QVERIFY(m_onboarding->isOpen());
    QVERIFY(m_onboarding->window() != first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(m_onboarding->window() && m_onboarding->window()->isVisible());
    QVERIFY(!m_onboarding->finished());
    QCOMPARE(m_onboarding->tour()->step(), TourModel::Step::Welcome);
    QCOMPARE(m_onboarding->tour()->furthest(), TourModel::Step::Welcome);
    QCOMPARE(m_events.events.last(), (std::pair<QString, QVariantMap>{"onboarding_step", stepEvent("welcome")}));
    m_onboarding->window()->close();
    QCOMPARE(m_events.named("onboarding_done").size(), 2); // one per opening
}

void TestTour::firstName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::newRow("two words, spaces around") << "  Ada   Lovelace \n"
                                              << "Ada";
    QTest::newRow("one word") << "Grace"
                              << "Grace";
    QTest::newRow("only spaces") << "   "
                                 << "there";
    QTest::newRow("empty") << ""
                           << "there";
}

void TestTour::firstName()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QCOMPARE(TourContent::firstName(AuthUser{"u1", "a@example.org", name}), first);
    QCOMPARE(TourContent::firstName(std::nullopt), QStringLiteral("there"));
    signIn(name, {});
    const TourContent content({*m_auth, *m_prompts, {}, {}});
    QCOMPARE(content.welcomeTitle(), "Hi " + first + ", your best AI prompts are now one click away.");
}

void TestTour::examples()
{
    // Nothing installed: the examples keep their apps' names and show no icon.
    TourContent content({*m_auth, *m_prompts, {m_dir->filePath("none")}, {}});
    content.refresh();
    QStringList apps;
    QList<int> rows;
    for (int index = 0; index < 5; ++index) {
        const DemoExample example = content.example(TourContent::Demo::Everywhere, index);
        apps << example.app;
        rows << example.targetRow;
        QVERIFY(example.iconSource.isEmpty());
    }
    QCOMPARE(apps, (QStringList{"Thunderbird", "Slack", "Text Editor", "Telegram", "Thunderbird"}));
    QCOMPARE(rows, (QList<int>{3, 4, 2, 1, 3}));
    const DemoExample how = content.example(TourContent::Demo::HowItWorks, 7); // one example, repeated
    QCOMPARE(how.before, QStringLiteral("hey can u send me the report tmrw? i forgot to atach it"));
    QCOMPARE(how.after, QStringLiteral("Hi! Could you send me the report tomorrow? I forgot to attach it."));
    QCOMPARE(how.accessibleName,
             QStringLiteral("Animation: text is selected in Thunderbird, the Fix grammar prompt "
                            "is clicked, and the text is replaced."));
    QCOMPARE(TourContent::targetRow("Polish"), 0);
    QCOMPARE(TourContent::targetRow("Summarize"), 1); // not a demo row
    QCOMPARE(TourContent::demoRows().size(), 5);
}

void TestTour::hotkeyRows_data()
{
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("two") << QStringList{"Fix", "Shorten"} << QStringList{"Ctrl+Alt+1 Fix", "Ctrl+Alt+2 Shorten"};
    QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"}
                          << QStringList{"Ctrl+Alt+1 A", "Ctrl+Alt+2 B", "Ctrl+Alt+3 C"};
}

void TestTour::hotkeyRows()
{
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, shown);
    signIn("Ada", prompts);
    const TourContent content({*m_auth, *m_prompts, {}, {}});
    QStringList rows;
    for (const QVariant &row : content.hotkeyRows())
        rows << row.value<TourLine>().keys + u' ' + row.value<TourLine>().title;
    QCOMPARE(rows, shown);
    QFile::remove(PromptStore::cachePath(QStringLiteral("u1")));
}

void TestTour::installedApps()
{
    const QString user = m_dir->filePath("user");
    const QString system = m_dir->filePath("system");
    writeEntry(system, "thunderbird", "Thunderbird Mail", "thunderbird");
    writeEntry(system, "org.telegram.desktop", "Telegram Desktop", "telegram");
    writeEntry(system, "slack", "Slack", "slack");
    writeEntry(user, "slack", "Slack", "slack", "Hidden=true\n"); // the user removed it
    writeEntry(system, "org.gnome.TextEditor", "Text Editor", "no-such-icon"); // nothing to draw
    writePng(m_dir->filePath("firefox.png"));
    writeEntry(system, "org.mozilla.firefox", "Firefox", m_dir->filePath("firefox.png")); // a Flatpak's id
    writeEntry(system, "org.kde.kate", "Kate", m_dir->filePath("missing.png"));

    const DesktopEntries entries({user, system});
    const InstalledApps installed(entries);
    QList<InstalledApps::App> expected{
        {"Thunderbird", "thunderbird"}, {"Firefox", m_dir->filePath("firefox.png")}, {"Telegram", "telegram"}};
    QCOMPARE(installed.list(10), expected);
    QCOMPARE(installed.list(1), expected.mid(0, 1));
    QVERIFY(!installed.find(*InstalledApps::candidate("Slack")));

    // The examples take the user's apps where they have them, with their icons.
    TourContent content({*m_auth, *m_prompts, {user, system}, {}});
    QVERIFY(content.apps().isEmpty()); // read only when a tour opens
    QVERIFY(content.example(TourContent::Demo::HowItWorks, 0).iconSource.isEmpty());
    content.refresh();
    QCOMPARE(content.apps().size(), 3);
    QCOMPARE(content.apps().first().value<TourLine>().title, QStringLiteral("Thunderbird"));
    const DemoExample mail = content.example(TourContent::Demo::HowItWorks, 0);
    QCOMPARE(mail.iconSource, QStringLiteral("image://appicon/thunderbird"));
    const DemoExample chat = content.example(TourContent::Demo::Everywhere, 1);
    QCOMPARE(chat.app, QStringLiteral("Slack")); // not installed: its name, no icon
    QVERIFY(chat.iconSource.isEmpty());
    QCOMPARE(content.example(TourContent::Demo::Everywhere, 3).app, QStringLiteral("Telegram"));

    // The icons draw, from the theme and from a file path alike.
    AppIconProvider provider;
    for (const QString &icon : {QStringLiteral("thunderbird"), m_dir->filePath("firefox.png")}) {
        const QString id = InstalledApps::iconSource(icon).mid(QStringLiteral("image://appicon/").size());
        QSize size;
        const QPixmap pixmap = provider.requestPixmap(id, &size, QSize(38, 38));
        QVERIFY2(!pixmap.isNull(), qPrintable(icon));
        QCOMPARE(size, QSize(38, 38));
    }
}

void TestTour::installedAppsKeepTheTableOrder()
{
    const QString folder = m_dir->filePath("data");
    const QList<InstalledApps::Candidate> &table = InstalledApps::candidates();
    QCOMPARE(table.size(), 18);
    // Twelve installed, written in reverse so that the table, not the folder, decides the order.
    for (int i = 11; i >= 0; --i)
        writeEntry(folder, table[i].ids.last(), table[i].name, "thunderbird");
    const DesktopEntries entries({folder});
    QStringList names;
    for (const InstalledApps::App &app : InstalledApps(entries).list(10))
        names << app.name;
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << table[i].name;
    QCOMPARE(names, expected);
    QVERIFY(InstalledApps(DesktopEntries({m_dir->filePath("empty")})).list(10).isEmpty());
}

QTEST_MAIN(TestTour)
#include "tst_tour.moc"
