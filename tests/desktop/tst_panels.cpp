#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "desktop/hudcontroller.h"
#include "desktop/sidebarcontroller.h"
#include "desktop/textbridge.h"
#include "desktop/windowmanager.h"
#include "fakeplatform.h"
#include "fakes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

class RecordedEvents : public EventLog
{
public:
    QStringList names;
    QList<QVariantMap> params;
    void log(const QString &name, const QVariantMap &values) override
    {
        names.append(name);
        params.append(values);
    }
};

} // namespace

// The sidebar, heads-up and window rules on real (offscreen) windows: where panels rest, what a second
// show or a quick hide and show does, when the hot-key tip is due, and one window of each kind.
class TestPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sidebarRestsAtTheRightEdge();
    void sidebarFollowsTheScreen();
    void showDuringHideWins();
    void hotKeyTipOnTheThirdMouseOpening();
    void hudReplacesAndKeepsItsOwnTimer();
    void oneWindowOfEachKind();

private:
    QTemporaryDir m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Firestore> m_database;
    std::unique_ptr<PromptStore> m_prompts;
    FakePlatform m_fake;
    std::unique_ptr<TextBridge> m_bridge;
    RecordedEvents m_events;
    std::unique_ptr<QWindow> m_panel;
    std::unique_ptr<SidebarController> m_sidebar;
};

void TestPanels::init()
{
    const QString settingsFile = m_dir.filePath(QUuid::createUuid().toString() + ".conf");
    m_settings = std::make_unique<AppSettings>(m_secrets, settingsFile);
    m_state = std::make_unique<AppState>(settingsFile);
    m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
    m_database = std::make_unique<Firestore>(*m_auth);
    m_prompts = std::make_unique<PromptStore>(*m_auth, *m_database);
    m_fake.windows.active = AppHandle{11, 1001, "L3afpad", "notes.txt"};
    // Two screens side by side; the pointer on the first. Accessibility answers nothing, so the working
    // screen is the pointer's.
    m_fake.screens.rects = {QRect(0, 0, 1440, 930), QRect(1440, 0, 1920, 1080)};
    m_fake.screens.available = {QRect(0, 30, 1440, 900), QRect(1440, 0, 1920, 1040)};
    m_fake.screens.mouse = QPoint(100, 100);
    m_bridge = std::make_unique<TextBridge>(m_fake.parts(), *m_settings);
    m_events = RecordedEvents();
    m_panel = std::make_unique<QWindow>();
    m_sidebar = std::make_unique<SidebarController>(
        SidebarController::Parts{*m_bridge, m_fake.screens, *m_prompts, *m_settings, *m_state, m_events,
                                 m_fake.windowTypes},
        m_panel.get());
}

void TestPanels::cleanup()
{
    m_sidebar.reset();
    m_panel.reset();
}

void TestPanels::sidebarRestsAtTheRightEdge()
{
    QCOMPARE(SidebarController::restingFrame(QRect(0, 30, 1440, 900)), QRect(1090, 40, 340, 880));

    m_sidebar->show(QStringLiteral("hotkey"));
    QVERIFY(m_sidebar->isVisible());
    QVERIFY(m_panel->isVisible());
    QCOMPARE(m_panel->x(), 1442); // starts just beyond the right edge …
    QTRY_COMPARE(m_panel->geometry(), QRect(1090, 40, 340, 880)); // … and slides in
    QTRY_COMPARE(m_panel->opacity(), 1.0);

    m_sidebar->show(QStringLiteral("menu_bar")); // already there: no second event, no tip counted
    QCOMPARE(m_events.names, QStringList{"sidebar_opened"});
    QCOMPARE(m_events.params.first(), (QVariantMap{{"source", "hotkey"}}));
    QCOMPARE(m_state->mouseOpens(), 0);
}

void TestPanels::sidebarFollowsTheScreen()
{
    m_sidebar->show(QStringLiteral("hotkey"));
    QTRY_COMPARE(m_panel->x(), 1090);
    m_sidebar->show(QStringLiteral("edge_tab"), 1); // jumps off screen B's right edge and slides in there
    QCOMPARE(m_panel->x(), 1440 + 1920 + 2);
    QTRY_COMPARE(m_panel->geometry(), QRect(1440 + 1920 - 350, 10, 340, 1020));
    QCOMPARE(m_events.names.size(), 1);
}

void TestPanels::showDuringHideWins()
{
    m_sidebar->show(QStringLiteral("hotkey"));
    QTRY_COMPARE(m_panel->x(), 1090);
    QSignalSpy visibility(m_sidebar.get(), &SidebarController::visibleChanged);
    m_sidebar->hide();
    QVERIFY(!m_sidebar->isVisible());
    QTest::qWait(60);
    m_sidebar->show(QStringLiteral("hotkey"));
    QTest::qWait(400); // past the end of the hide
    QVERIFY(m_sidebar->isVisible());
    QVERIFY(m_panel->isVisible());
    QCOMPARE(m_panel->x(), 1090);
    QCOMPARE(visibility.size(), 2);

    m_sidebar->hide();
    QTRY_VERIFY(!m_panel->isVisible());
    m_sidebar->hide(); // nothing more to do
    QCOMPARE(visibility.size(), 3);
}

void TestPanels::hotKeyTipOnTheThirdMouseOpening()
{
    QSignalSpy tips(m_sidebar.get(), &SidebarController::tipDue);
    const auto openAndClose = [this](const QString &source) {
        m_sidebar->show(source);
        m_sidebar->hide();
    };
    openAndClose(QStringLiteral("edge_tab"));
    openAndClose(QStringLiteral("hotkey")); // never counts
    openAndClose(QStringLiteral("menu_bar"));
    openAndClose(QStringLiteral("reopen")); // third by mouse, but the welcome card is still up
    QCOMPARE(tips.size(), 0);
    m_settings->setWelcomeSeen(true);
    openAndClose(QStringLiteral("dock"));
    QCOMPARE(tips.size(), 1);
    QCOMPARE(tips.first().first().toString(),
             QStringLiteral("Faster next time: press Ctrl+Alt+Space in any app to open Scrivlo."));
    openAndClose(QStringLiteral("edge_tab"));
    QCOMPARE(tips.size(), 1);
}

void TestPanels::hudReplacesAndKeepsItsOwnTimer()
{
    QCOMPARE(HudController::frame(QSize(200, 40), QRect(0, 30, 1440, 900)), QRect(620, 818, 200, 40));

    HudController hud(*m_bridge, m_fake.screens, m_fake.windowTypes, [](HudController *) {
        auto *panel = new QWindow;
        panel->resize(200, 40);
        return panel;
    });
    hud.show({QStringLiteral("Working…"), QStringLiteral("sparkles"), true, 0.1});
    QVERIFY(hud.isShown());
    QCOMPARE(hud.panel()->geometry(), QRect(620, 818, 200, 40));
    hud.show({QStringLiteral("Done"), QStringLiteral("checkmark.circle.fill"), false, std::nullopt});
    QTest::qWait(400); // the first message's hiding time has passed
    QVERIFY(hud.isShown());
    QCOMPARE(hud.text(), QStringLiteral("Done"));
    hud.show({QStringLiteral("Done"), QStringLiteral("checkmark.circle.fill"), false, 0.05});
    QTRY_VERIFY(!hud.panel()->isVisible());
    delete hud.panel();
}

void TestPanels::oneWindowOfEachKind()
{
    QList<std::pair<WindowManager::Kind, std::optional<Prompt>>> built;
    WindowManager windows(m_events, [&](WindowManager::Kind kind, const std::optional<Prompt> &prompt) {
        built.append({kind, prompt});
        return new QWindow;
    });
    Prompt a;
    a.id = QStringLiteral("a");
    Prompt b;
    b.id = QStringLiteral("b");

    windows.openEditor(b);
    QPointer<QWindow> first = windows.editorWindow();
    QCOMPARE(first->title(), QStringLiteral("Edit Prompt"));
    windows.openEditor(a); // replaces B's window
    QTRY_VERIFY(!first);
    QCOMPARE(built.last().second->id, QStringLiteral("a"));
    windows.openEditor(std::nullopt);
    QCOMPARE(windows.editorWindow()->title(), QStringLiteral("New Prompt"));

    windows.openSettings();
    QWindow *settings = windows.settingsWindow();
    QCOMPARE(settings->title(), QStringLiteral("Scrivlo Settings"));
    windows.openSettings();
    QCOMPARE(windows.settingsWindow(), settings); // the same window, brought forward
    QCOMPARE(m_events.names, (QStringList{"settings_opened", "settings_opened"}));
    settings->close(); // as the user would
    QTRY_VERIFY(!windows.settingsWindow());
    windows.openSettings();
    QVERIFY(windows.settingsWindow());
    QCOMPARE(built.size(), 5);

    windows.closeSettingsAndEditor();
    QVERIFY(!windows.settingsWindow() && !windows.editorWindow());
}

QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
