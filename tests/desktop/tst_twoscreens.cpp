#include "agentprocess.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The edge tabs of the real agent on a desktop of two screens: Xephyr, nested in the test session's X
// server, with two screens of its own (Xvfb shows Qt a single screen however it is set up). Each screen has
// a tab; the sidebar covers only the tab of its own screen, and a click on the second screen's tab opens the
// sidebar there.
class TestTwoScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aTabOnEachScreen();

private:
    [[nodiscard]] static QJsonArray tabs() { return AgentProcess::status()["mouse"].toObject()["edgeTabs"].toArray(); }
    [[nodiscard]] bool xdotool(const QStringList &args) const;

    QTemporaryDir m_home;
    QString m_display;
    QProcessEnvironment m_env;
    QProcess m_server;
    QProcess m_agent;
};

void TestTwoScreens::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server of scripts/test's session");
    if (QStandardPaths::findExecutable("Xephyr").isEmpty())
        QSKIP("needs Xephyr (xserver-xephyr)");
    for (int n = 150; n < 200 && m_display.isEmpty(); ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            m_display = QStringLiteral(":%1").arg(n);
    QVERIFY(!m_display.isEmpty());
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start("Xephyr", {m_display, "-screen", "960x800", "-screen", "960x800", "-nolisten", "tcp"});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("/tmp/.X11-unix/X" + m_display.mid(1)), 10000);

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("DISPLAY", m_display);
    m_env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    m_env.remove("QT_QPA_PLATFORM");
    m_agent.setProcessEnvironment(m_env);
    m_agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_agent.start(QStringLiteral(SCRIVLO_BINARY), {});
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["launched"].toBool(), 20000);
}

void TestTwoScreens::cleanupTestCase()
{
    for (QProcess *process : {&m_agent, &m_server}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
}

bool TestTwoScreens::xdotool(const QStringList &args) const
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start("xdotool", args);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

void TestTwoScreens::aTabOnEachScreen()
{
    // The first launch shows the sidebar on the first screen: its tab alone is covered.
    QTRY_COMPARE(tabs().size(), 2);
    QTRY_VERIFY(AgentProcess::status()["sidebarVisible"].toBool());
    QVERIFY(!tabs()[0].toObject()["visible"].toBool());
    QVERIFY(tabs()[1].toObject()["visible"].toBool());
    QVERIFY(xdotool({"key", "ctrl+alt+space"}));
    QTRY_VERIFY(!AgentProcess::status()["sidebarVisible"].toBool());
    QTRY_VERIFY(tabs()[0].toObject()["visible"].toBool());

    const QJsonObject second = tabs()[1].toObject();
    QCOMPARE(second["x"].toInt(), 960 - 36);
    QVERIFY(xdotool({"mousemove", "--screen", "1", QString::number(second["x"].toInt() + 31),
                     QString::number(second["y"].toInt() + 48), "click", "1"}));
    QTRY_VERIFY(AgentProcess::status()["sidebarVisible"].toBool());
    QTRY_VERIFY(!tabs()[1].toObject()["visible"].toBool()); // the sidebar is on the second screen
    QVERIFY(tabs()[0].toObject()["visible"].toBool());
}

QTEST_MAIN(TestTwoScreens)
#include "tst_twoscreens.moc"
