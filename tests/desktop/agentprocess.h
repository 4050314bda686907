#pragma once

#include "desktop/singleinstance.h"
#include "scrivloserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The real scrivlo agent for a desktop test: signed up on a scrivlo-server of its own (whose model is
// `modelUrl`) unless `signUp` is false, the tour done unless `tourDone` is false, started in the test
// session, and asked for its state as `scrivlo --status` is.
class AgentProcess
{
public:
    // Starts everything; check isRunning() afterwards.
    explicit AgentProcess(const QUrl &modelUrl, bool signUp = true, bool tourDone = true)
        : m_server(std::make_shared<TestSupport::ScrivloServer>(QStringList{"--upstream-url", modelUrl.toString()}))
    {
        prepare(signUp ? QStringList{"account", "signup", "--name", "Ada", "--email", "ada@example.org"}
                       : QStringList{},
                tourDone);
    }

    // A second computer of `first`'s account: a home of its own, the same server, signed in as Ada. Only one
    // agent runs in a session: stop the first before.
    explicit AgentProcess(const AgentProcess &first)
        : m_server(first.m_server)
    {
        prepare({"account", "signin", "--email", "ada@example.org"}, true);
    }

    ~AgentProcess()
    {
        stop();
        if (m_started)
            cli({"account", "signout"}); // the session's keyring is shared with the other tests
    }

    // Ends the agent and starts it again, as the next login would.
    bool restart()
    {
        stop();
        start();
        return isRunning();
    }

    void stop()
    {
        if (m_agent.state() == QProcess::NotRunning)
            return;
        m_agent.terminate();
        if (!m_agent.waitForFinished(5000))
            m_agent.kill();
    }

    [[nodiscard]] bool isRunning() const { return m_started && m_agent.state() == QProcess::Running; }
    [[nodiscard]] qint64 pid() const { return m_agent.processId(); }
    // The agent's own folder, holding its config and data folders.
    [[nodiscard]] QString home() const { return m_home.path(); }
    [[nodiscard]] QString serverUrl() const { return m_server->baseUrl(); }

#ifdef A11Y_DRIVER
    // Runs the accessibility driver's `steps` on this agent's windows, as a user would through the
    // accessibility bus (the event loop runs meanwhile, so a loopback model of the test answers the agent);
    // true when every step was done. `output` gets what the driver printed.
    bool drive(const QStringList &steps, QString *output = nullptr) const
    {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral(A11Y_DRIVER), QString::number(pid())} + steps);
        if (!QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 120000)) {
            driver.kill();
            driver.waitForFinished(5000);
            return false;
        }
        if (output)
            *output = QString::fromUtf8(driver.readAllStandardOutput()).trimmed();
        return driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0;
    }

#endif
    // The exit status of `scrivlo ARGS` with the agent's environment.
    int cli(const QStringList &args, const QByteArray &input = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(QStringLiteral(SCRIVLO_BINARY), args);
        process.write(input);
        process.closeWriteChannel();
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000))
            return -1;
        return process.exitCode();
    }

    // What `scrivlo ARGS` prints, with the agent's environment.
    QString output(const QStringList &args) const
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(QStringLiteral(SCRIVLO_BINARY), args);
        process.closeWriteChannel();
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000))
            return {};
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // The agent's state; asked with the event loop running, since the agent may be reading a clipboard the
    // test owns.
    [[nodiscard]] static QJsonObject status()
    {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::defaultPath());
        if (!QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000))
            return {};
        socket.write("[\"--status\"]\n");
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.contains('\n');
            },
            5000);
        return QJsonDocument::fromJson(answer).object();
    }

    // Launched, and no run going on.
    [[nodiscard]] static bool idle()
    {
        const QJsonObject now = status();
        return now[QStringLiteral("launched")].toBool() && now[QStringLiteral("running")].toString().isEmpty();
    }

    // The first launch opens the sidebar: hides it with its hot key, as the user would to start working.
    // True once it is open and then hidden.
    [[nodiscard]] static bool hideFirstLaunchSidebar()
    {
        const auto sidebarVisible = [] { return status()[QStringLiteral("sidebarVisible")].toBool(); };
        return QTest::qWaitFor(sidebarVisible, 5000)
            && QProcess::execute(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "ctrl+alt+space"}) == 0
            && QTest::qWaitFor([&] { return !sidebarVisible(); }, 5000);
    }

private:
    void prepare(const QStringList &account, bool tourDone)
    {
        if (!m_server->isRunning())
            return;
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        m_env.insert("SCRIVLO_BACKEND", m_server->baseUrl());
        m_env.insert("SCRIVLO_WEB_API_KEY", m_server->webApiKey());
        m_env.insert("SCRIVLO_PROJECT_ID", TestSupport::ScrivloServer::projectId());
        m_env.insert("SCRIVLO_HELP_URL", m_server->baseUrl());
        m_env.remove("QT_QPA_PLATFORM"); // the agent picks X11 itself
        if ((!account.isEmpty() && cli(account, "secret-1\n") != 0)
            || (tourDone && cli({"settings", "tourDone", "true"}) != 0))
            return;
        start();
    }

    void start()
    {
        m_agent.setProcessEnvironment(m_env);
        m_agent.setProcessChannelMode(QProcess::ForwardedChannels);
        m_agent.start(QStringLiteral(SCRIVLO_BINARY), {});
        m_started = QTest::qWaitFor([] { return status()["launched"].toBool(); }, 20000);
    }

    QTemporaryDir m_home;
    std::shared_ptr<TestSupport::ScrivloServer> m_server;
    QProcessEnvironment m_env;
    QProcess m_agent;
    bool m_started = false;
};

// The desktop around the agent in the test session.
namespace TestDesktop {

// A key chord through the X server, as the user would type it.
inline void keys(const QString &chord)
{
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", chord}) == 0);
}

// The tray's panel window, which holds the icons.
[[nodiscard]] inline QString trayPanel()
{
    QProcess search;
    search.start("xdotool", {"search", "--classname", "^panel$"});
    search.waitForFinished();
    return QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
}

} // namespace TestDesktop
