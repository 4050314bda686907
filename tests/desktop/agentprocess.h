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
// `modelUrl`) unless `signUp` is false, the tour done, started in the test session, and asked for its state
// as `scrivlo --status` is.
class AgentProcess
{
public:
    // Starts everything; check isRunning() afterwards.
    explicit AgentProcess(const QUrl &modelUrl, bool signUp = true)
        : m_server(std::make_unique<TestSupport::ScrivloServer>(QStringList{"--upstream-url", modelUrl.toString()}))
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
        if ((signUp && cli({"account", "signup", "--name", "Ada", "--email", "ada@example.org"}, "secret-1\n") != 0)
            || cli({"settings", "tourDone", "true"}) != 0)
            return;
        m_agent.setProcessEnvironment(m_env);
        m_agent.setProcessChannelMode(QProcess::ForwardedChannels);
        m_agent.start(QStringLiteral(SCRIVLO_BINARY), {});
        m_started = QTest::qWaitFor([] { return status()["launched"].toBool(); }, 20000);
    }

    ~AgentProcess()
    {
        m_agent.terminate();
        if (!m_agent.waitForFinished(5000))
            m_agent.kill();
        if (m_started)
            cli({"account", "signout"}); // the session's keyring is shared with the other tests
    }

    [[nodiscard]] bool isRunning() const { return m_started && m_agent.state() == QProcess::Running; }

    // Quits the agent and starts it again on the same settings, account and server.
    bool restart()
    {
        m_agent.terminate();
        if (!m_agent.waitForFinished(5000))
            m_agent.kill();
        m_agent.start(QStringLiteral(SCRIVLO_BINARY), {});
        m_started = QTest::qWaitFor([] { return status()["launched"].toBool(); }, 20000);
        return isRunning();
    }
    [[nodiscard]] qint64 pid() const { return m_agent.processId(); }
    // The agent's own folder, holding its config and data folders.
    [[nodiscard]] QString home() const { return m_home.path(); }
    [[nodiscard]] QString serverUrl() const { return m_server->baseUrl(); }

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

private:
    QTemporaryDir m_home;
    std::unique_ptr<TestSupport::ScrivloServer> m_server;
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
