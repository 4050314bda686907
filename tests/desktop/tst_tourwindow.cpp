#include "agentprocess.h"
#include "loopbackserver.h"

#include <QStandardPaths>
#include <QTest>

using namespace TestSupport;
using namespace TestDesktop;

// The tour in the real agent, driven as a user would through the accessibility bus: it opens by itself at
// the first start after sign-up, its buttons step through to the end, which shows the sidebar; the next start
// shows no tour; the tray menu, `scrivlo --tour` and `scrivlo trigger tour` open it again.
class TestTourWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void firstStartStepsThroughToTheSidebar();
    void secondStartShowsNoTour();
    void reopenedFromTheTrayAndTheCommandLine();

private:
    [[nodiscard]] bool drive(const QStringList &steps) const;

    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    QProcess m_tray;
};

bool TestTourWindow::drive(const QStringList &steps) const
{
    return m_agent->drive(steps);
}

void TestTourWindow::initTestCase()
{
    if (QStandardPaths::findExecutable("trayer").isEmpty())
        QSKIP("trayer is needed (scripts/setup test)");
    m_tray.start("trayer",
                 {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24", "--SetDockType",
                  "true", "--SetPartialStrut", "true"});
    QVERIFY(m_tray.waitForStarted());
    QTRY_VERIFY(!trayPanel().isEmpty());
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"), true, false);
    QVERIFY(m_agent->isRunning());
}

void TestTourWindow::cleanupTestCase()
{
    m_agent.reset();
    m_tray.terminate();
    if (!m_tray.waitForFinished(5000))
        m_tray.kill();
}

void TestTourWindow::firstStartStepsThroughToTheSidebar()
{
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["tourOpen"].toBool(), 10000);
    QCOMPARE(AgentProcess::status()["tourStep"].toString(), QStringLiteral("welcome"));
    QCOMPARE(m_agent->output({"settings", "tourDone"}), QStringLiteral("false"));
    QVERIFY(drive({"see:Hi Ada, your best AI prompts are now one click away.",
                   "see:Step 1 of 7",
                   "click:Show me how",
                   "see:Select the text. Click a prompt. That's it.",
                   "see:Step 2 of 7",
                   "click:Next",
                   "see:One-time setup",
                   "click:Back",
                   "see:Step 2 of 7",
                   "click:Next",
                   "see:Step 3 of 7",
                   "click:Next",
                   "see:Same two clicks, in every app.",
                   "click:Next",
                   "see:Press Ctrl+Alt+Space to open Scrivlo from any app.",
                   "see:Ctrl+Alt+1",
                   "see:Ctrl+Alt+3",
                   "click:Next",
                   "see:Scrivlo is always one click away, on every screen.",
                   "click:Next",
                   "see:That's everything you need.",
                   "see:Step 7 of 7"}));
    QCOMPARE(AgentProcess::status()["tourStep"].toString(), QStringLiteral("done"));
    // The first start also showed the sidebar: hidden, so that the end of the tour shows it again.
    if (AgentProcess::status()["sidebarVisible"].toBool())
        QCOMPARE(m_agent->cli({"trigger", "sidebar"}), 0);
    QTRY_VERIFY(!AgentProcess::status()["sidebarVisible"].toBool());
    QVERIFY(drive({"click:Got it, let's go"}));
    QTRY_VERIFY(!AgentProcess::status()["tourOpen"].toBool());
    QTRY_VERIFY(AgentProcess::status()["sidebarVisible"].toBool());
    QCOMPARE(m_agent->output({"settings", "tourDone"}), QStringLiteral("true"));
    QCOMPARE(m_agent->output({"settings", "welcomeSeen"}), QStringLiteral("true"));
}

void TestTourWindow::secondStartShowsNoTour()
{
    QVERIFY(m_agent->restart());
    QTest::qWait(2000); // the signed-in start has run by now
    QVERIFY(!AgentProcess::status()["tourOpen"].toBool());
}

void TestTourWindow::reopenedFromTheTrayAndTheCommandLine()
{
    QTRY_VERIFY(AgentProcess::status()["trayIcon"].toBool());
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--window", trayPanel(), "12", "12", "click", "3"}), 0);
    QTest::qWait(300);
    for (const char *key : {"Down", "Down", "Return"}) // Show Sidebar, Take the Tour…
        keys(QString::fromLatin1(key));
    QTRY_VERIFY(AgentProcess::status()["tourOpen"].toBool());
    QVERIFY(drive({"click:Show me how", "see:Step 2 of 7"}));
    // Asked again while open: the same tour comes forward, on its step.
    QCOMPARE(m_agent->cli({"--tour"}), 0);
    QCOMPARE(AgentProcess::status()["tourStep"].toString(), QStringLiteral("howItWorks"));
    QVERIFY(drive({"click:Skip tour"}));
    QTRY_VERIFY(!AgentProcess::status()["tourOpen"].toBool());

    QCOMPARE(m_agent->cli({"--tour"}), 0);
    QTRY_VERIFY(AgentProcess::status()["tourOpen"].toBool());
    QCOMPARE(AgentProcess::status()["tourStep"].toString(), QStringLiteral("welcome"));
    QVERIFY(drive({"click:Skip tour"}));
    QTRY_VERIFY(!AgentProcess::status()["tourOpen"].toBool());
    QCOMPARE(m_agent->cli({"trigger", "tour"}), 0);
    QTRY_VERIFY(AgentProcess::status()["tourOpen"].toBool());
}

QTEST_MAIN(TestTourWindow)
#include "tst_tourwindow.moc"
