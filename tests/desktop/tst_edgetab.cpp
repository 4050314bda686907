#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "desktop/edgetab.h"
#include "desktop/sidebarcontroller.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

class RecordedEvents : public EventLog
{
public:
    QList<QVariantMap> sidebarOpenings;
    void log(const QString &name, const QVariantMap &values) override
    {
        if (name == u"sidebar_opened")
            sidebarOpenings.append(values);
    }
};

} // namespace

// The edge tabs on offscreen windows and fake screens: one per screen, covered only by the sidebar on its
// own screen, placed at the shared position, moved by drags of 3 points or more (a shorter one is a click
// that opens the sidebar on that screen), expanded while pointed at, and faded as the settings say.
class TestEdgeTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void frame_data();
    void frame();
    void oneTabPerScreenAndTheSidebarCoversItsOwn();
    void screensAttachedAndRemoved();
    void drags_data();
    void drags();
    void aLowScreenIgnoresDragging();
    void storedPositionReadsSafely_data();
    void storedPositionReadsSafely();
    void pointingExpandsAndLeavingCollapses();
    void introductionThenTheRestingOpacity();

private:
    [[nodiscard]] EdgeTabWindow &tab(int index) const { return *m_tabs->tabs().at(size_t(index)); }
    [[nodiscard]] QWindow &panel(int index) const { return *tab(index).panel(); }

    QTemporaryDir m_dir;
    QString m_file;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Firestore> m_database;
    std::unique_ptr<PromptStore> m_prompts;
    FakePlatform m_fake;
    std::unique_ptr<TextBridge> m_bridge;
    RecordedEvents m_events;
    std::unique_ptr<QWindow> m_sidebarPanel;
    std::unique_ptr<SidebarController> m_sidebar;
    std::unique_ptr<EdgeTab> m_tabs;
};

void TestEdgeTab::init()
{
    m_file = m_dir.filePath(QUuid::createUuid().toString() + ".conf");
    m_settings = std::make_unique<AppSettings>(m_secrets, m_file);
    m_state = std::make_unique<AppState>(m_file);
    m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
    m_database = std::make_unique<Firestore>(*m_auth);
    m_prompts = std::make_unique<PromptStore>(*m_auth, *m_database);
    // Two screens side by side, the second taller and with a panel at its top.
    m_fake.screens.rects = {QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    m_fake.screens.available = {QRect(0, 0, 1440, 900), QRect(1440, 40, 1920, 1040)};
    m_fake.screens.mouse = QPoint(100, 100);
    m_bridge = std::make_unique<TextBridge>(m_fake.parts(), *m_settings);
    m_events = RecordedEvents();
    m_sidebarPanel = std::make_unique<QWindow>();
    m_sidebar = std::make_unique<SidebarController>(
        SidebarController::Parts{*m_bridge, m_fake.screens, *m_prompts, *m_settings, *m_state, m_events,
                                 m_fake.windowTypes},
        m_sidebarPanel.get());
    m_tabs = std::make_unique<EdgeTab>(EdgeTab::Parts{*m_settings, *m_state, m_fake.screens, *m_sidebar},
                                       [](EdgeTabWindow *) {
                                           auto *panel = new QWindow;
                                           panel->setFlags(Qt::Tool | Qt::FramelessWindowHint);
                                           return panel;
                                       });
    m_tabs->update();
}

void TestEdgeTab::cleanup()
{
    m_tabs.reset();
    m_sidebar.reset();
    m_sidebarPanel.reset();
}

void TestEdgeTab::frame_data()
{
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<double>("position");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("bottom") << QRect(0, 0, 1920, 1080) << 0.0 << QRect(1884, 984, 36, 96);
    QTest::newRow("top") << QRect(0, 0, 1920, 1080) << 1.0 << QRect(1884, 0, 36, 96);
    QTest::newRow("default") << QRect(0, 0, 1920, 1080) << 0.62 << QRect(1884, 374, 36, 96);
    QTest::newRow("below a top panel, on the second screen")
        << QRect(1440, 40, 1920, 1040) << 0.5 << QRect(3324, 512, 36, 96);
}

void TestEdgeTab::frame()
{
    QFETCH(QRect, visible);
    QFETCH(double, position);
    QFETCH(QRect, frame);
    QCOMPARE(EdgeTabWindow::frame(visible, position), frame);
}

void TestEdgeTab::oneTabPerScreenAndTheSidebarCoversItsOwn()
{
    QCOMPARE(m_tabs->tabs().size(), size_t(2));
    QVERIFY(panel(0).isVisible() && panel(1).isVisible());
    QCOMPARE(panel(0).geometry(), EdgeTabWindow::frame(QRect(0, 0, 1440, 900), 0.62));
    QCOMPARE(panel(1).geometry(), EdgeTabWindow::frame(QRect(1440, 40, 1920, 1040), 0.62));
    QCOMPARE(panel(0).mask(), QRegion(26, 0, 10, 96)); // only the body takes the pointer
    QCOMPARE(panel(0).opacity(), 0.35);

    m_sidebar->show(QStringLiteral("hotkey"), 0);
    QVERIFY(!panel(0).isVisible() && panel(1).isVisible());
    m_sidebar->show(QStringLiteral("hotkey"), 1); // moved to the other screen
    QVERIFY(panel(0).isVisible() && !panel(1).isVisible());
    m_sidebar->hide();
    QVERIFY(panel(0).isVisible() && panel(1).isVisible());

    m_settings->setShowEdgeTab(false);
    QTRY_VERIFY(!panel(0).isVisible() && !panel(1).isVisible());
    m_settings->setShowEdgeTab(true);
    QTRY_VERIFY(panel(0).isVisible() && panel(1).isVisible());

    QCOMPARE(EdgeTabWindow::label(), QStringLiteral("Open Scrivlo"));
    QCOMPARE(EdgeTabWindow::help(), QStringLiteral("Open Scrivlo (Ctrl+Alt+Space)"));
}

void TestEdgeTab::screensAttachedAndRemoved()
{
    m_state->setEdgeTabPosition(0.25);
    m_fake.screens.rects.append(QRect(3360, 0, 1280, 1024));
    m_fake.screens.available.append(QRect(3360, 0, 1280, 1024));
    m_tabs->rebuild();
    QCOMPARE(m_tabs->tabs().size(), size_t(3));
    QCOMPARE(panel(2).geometry(), EdgeTabWindow::frame(QRect(3360, 0, 1280, 1024), 0.25));
    QVERIFY(panel(2).isVisible());

    m_fake.screens.rects = {QRect(0, 0, 1440, 900)};
    m_fake.screens.available = {QRect(0, 0, 1440, 900)};
    m_tabs->update(); // a count that no longer matches rebuilds too
    QCOMPARE(m_tabs->tabs().size(), size_t(1));
    QCOMPARE(panel(0).geometry(), EdgeTabWindow::frame(QRect(0, 0, 1440, 900), 0.25));
}

void TestEdgeTab::drags_data()
{
    // Moves of the pointer, in global y, after a press on the first screen's tab (804 pixels of travel).
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("opens");
    QTest::newRow("2 points: a click") << QList<int>{-2} << 0.62 << true;
    QTest::newRow("3 points up") << QList<int>{-3} << 0.62 + 3.0 / 804 << false;
    QTest::newRow("201 points down in steps") << QList<int>{1, 2, 201} << 0.62 - 201.0 / 804 << false;
    QTest::newRow("beyond the top") << QList<int>{-2000} << 1.0 << false;
    QTest::newRow("beyond the bottom") << QList<int>{5, 2000} << 0.0 << false;
}

void TestEdgeTab::drags()
{
    QFETCH(QList<int>, moves);
    QFETCH(double, position);
    QFETCH(bool, opens);
    const qreal start = panel(0).geometry().center().y();
    tab(0).pointerEntered();
    tab(0).press(start);
    for (const int move : moves)
        tab(0).move(start + move);
    tab(0).release();

    QVERIFY(qAbs(m_state->edgeTabPosition() - position) < 1e-9);
    QVERIFY(qAbs(AppState(m_file).edgeTabPosition() - position) < 1e-9); // kept for the next start
    QCOMPARE(panel(0).geometry(), EdgeTabWindow::frame(QRect(0, 0, 1440, 900), position));
    QCOMPARE(panel(1).geometry(), EdgeTabWindow::frame(QRect(1440, 40, 1920, 1040), position)); // same height
    QCOMPARE(m_sidebar->isVisible(), opens);
    if (opens) {
        QCOMPARE(m_sidebar->screen(), 0); // on the tab's screen
        QCOMPARE(m_events.sidebarOpenings.first().value("source").toString(), QStringLiteral("edge_tab"));
    }
}

void TestEdgeTab::aLowScreenIgnoresDragging()
{
    m_fake.screens.available[1] = QRect(1440, 0, 1920, 96);
    m_tabs->update();
    tab(1).press(48);
    tab(1).move(10);
    tab(1).release();
    QCOMPARE(m_state->edgeTabPosition(), 0.62);
    QVERIFY(!m_sidebar->isVisible()); // a drag, not a click
}

void TestEdgeTab::storedPositionReadsSafely_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("position");
    QTest::newRow("absent") << QVariant() << 0.62;
    QTest::newRow("not a number") << QVariant("high") << 0.62;
    QTest::newRow("NaN") << QVariant("nan") << 0.62;
    QTest::newRow("a number") << QVariant(0.3) << 0.3;
    QTest::newRow("above the edge") << QVariant(7.5) << 1.0;
    QTest::newRow("below it") << QVariant(-1) << 0.0;
}

void TestEdgeTab::storedPositionReadsSafely()
{
    QFETCH(QVariant, stored);
    QFETCH(double, position);
    {
        QSettings file(m_file, QSettings::IniFormat);
        file.setValue("edgeTabPosition", stored);
    }
    m_state->reload();
    QCOMPARE(m_tabs->position(), position);
    m_tabs->rebuild();
    QCOMPARE(panel(0).geometry(), EdgeTabWindow::frame(QRect(0, 0, 1440, 900), position));
}

void TestEdgeTab::pointingExpandsAndLeavingCollapses()
{
    QSignalSpy changes(&tab(0), &EdgeTabWindow::expandedChanged);
    tab(0).pointerEntered();
    QVERIFY(tab(0).expanded());
    QCOMPARE(tab(0).animationMs(), 140);
    QCOMPARE(panel(0).mask(), QRegion(4, 0, 32, 96));
    QTRY_COMPARE(panel(0).opacity(), 1.0);

    // Out and back within 0.25 s: still expanded.
    const QRect frame = panel(0).geometry();
    m_fake.screens.mouse = frame.topLeft() + QPoint(2, 40); // within 2 points of the body
    tab(0).pointerExited();
    QTest::qWait(int(EdgeTabWindow::collapseDelay.count()) + 100);
    QVERIFY(tab(0).expanded());

    // A change of the resting opacity leaves an expanded tab alone and fades a collapsed one.
    m_settings->setEdgeTabOpacity(0.6);
    QTRY_COMPARE(panel(1).opacity(), 0.6);
    QVERIFY(tab(0).expanded());
    QCOMPARE(panel(0).opacity(), 1.0);

    m_fake.screens.mouse = QPoint(100, 100);
    tab(0).pointerExited();
    QTRY_VERIFY(!tab(0).expanded());
    QCOMPARE(tab(0).animationMs(), 300);
    QCOMPARE(panel(0).mask(), QRegion(26, 0, 10, 96));
    QTRY_COMPARE(panel(0).opacity(), 0.6);
    QVERIFY(!m_sidebar->isVisible());
    QVERIFY(changes.count() >= 2);

    tab(1).activate(); // the accessibility press
    QCOMPARE(m_sidebar->screen(), 1);
}

void TestEdgeTab::introductionThenTheRestingOpacity()
{
    m_settings->setEdgeTabOpacity(0.2);
    QTRY_COMPARE(panel(0).opacity(), 0.2);
    m_tabs->introduce(300ms);
    QVERIFY(m_tabs->introducing());
    QCOMPARE(panel(0).opacity(), 1.0);
    QCOMPARE(panel(1).opacity(), 1.0);
    tab(1).pointerEntered();
    QTRY_VERIFY(!m_tabs->introducing());
    QTRY_COMPARE(panel(0).opacity(), 0.2); // faded over 0.8 s
    QCOMPARE(panel(1).opacity(), 1.0); // the expanded one stays bright
}

QTEST_MAIN(TestEdgeTab)
#include "tst_edgetab.moc"
