#include "agentprocess.h"
#include "desktop/singleinstance.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace std::chrono_literals;

// Settings changed on the command line reach the running agent at once: the real scrivlo program, signed
// in to a real scrivlo-server, a real GTK editor, and runs started with Ctrl+Alt+2 on the X server.
using namespace TestDesktop;

class TestAgentSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void providerChosenOnTheCommandLineServesTheNextRun();
    void preferenceChangedOnTheCommandLineRulesTheNextRun();

private:
    int cli(const QStringList &args, const QByteArray &input = {});
    [[nodiscard]] static QJsonObject status();
    [[nodiscard]] std::optional<QString> editorText();
    [[nodiscard]] static bool finished()
    {
        const QJsonObject now = status();
        return now[QStringLiteral("launched")].toBool() && now[QStringLiteral("running")].toString().isEmpty();
    }

    QTemporaryDir m_home;
    LoopbackServer m_model; // the hosted service's model under /v1, the user's own endpoint under /custom/v1
    std::unique_ptr<ScrivloServer> m_server;
    QProcessEnvironment m_env;
    QProcess m_agent;
    QProcess m_editor;
    LinuxPlatform m_platform;
    ActiveWindowTracker *m_desktop = &m_platform.windows();
    AccessibilityReader &m_accessibility = m_platform.accessibility();
};

void TestAgentSettings::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    m_model.on("POST", "/v1/chat/completions", ScriptedReply::chatAnswer("Hosted answer."));
    m_model.on("POST", "/custom/v1/chat/completions", ScriptedReply::chatAnswer("Own answer."));
    m_server = std::make_unique<ScrivloServer>(QStringList{"--upstream-url", m_model.url("/v1").toString()});
    QVERIFY(m_server->isRunning());
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    m_env.insert("SCRIVLO_BACKEND", m_server->baseUrl());
    m_env.insert("SCRIVLO_WEB_API_KEY", m_server->webApiKey());
    m_env.insert("SCRIVLO_PROJECT_ID", ScrivloServer::projectId());
    m_env.insert("SCRIVLO_HELP_URL", m_server->baseUrl());
    m_env.remove("QT_QPA_PLATFORM"); // the agent picks X11 itself

    QCOMPARE(cli({"account", "signup", "--name", "Ada", "--email", "ada@example.org"}, "secret-1\n"), 0);
    QCOMPARE(cli({"settings", "tourDone", "true"}), 0);

    QVERIFY(startGtkEditor(m_editor, m_home.filePath("notes.txt"), "Make this better.", *m_desktop));

    m_agent.setProcessEnvironment(m_env);
    m_agent.setProcessChannelMode(QProcess::ForwardedChannels);
    m_agent.start(QStringLiteral(SCRIVLO_BINARY), {});
    QTRY_VERIFY_WITH_TIMEOUT(status()["launched"].toBool(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(status()["prompts"].toInt(), 10, 10000);
}

void TestAgentSettings::cleanupTestCase()
{
    for (QProcess *process : {&m_agent, &m_editor}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
    if (m_server) { // the session's keyring is shared with the other tests
        cli({"key", "remove", "custom"});
        cli({"account", "signout"});
    }
}

QJsonObject TestAgentSettings::status()
{
    // Asked with the event loop running: the agent may be reading the clipboard this test owns.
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

int TestAgentSettings::cli(const QStringList &args, const QByteArray &input)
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

std::optional<QString> TestAgentSettings::editorText()
{
    keys("ctrl+a");
    std::optional<QString> text;
    (void)QTest::qWaitFor(
        [&] {
            const auto focused = runTask(m_accessibility.focused(m_editor.processId(), 1000ms));
            text = focused ? focused->selectedText : std::nullopt;
            return text.has_value();
        },
        5000);
    return text;
}

void TestAgentSettings::providerChosenOnTheCommandLineServesTheNextRun()
{
    QCOMPARE(editorText(), QStringLiteral("Make this better.")); // selected
    keys("ctrl+alt+2");
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    QCOMPARE(editorText(), QStringLiteral("Hosted answer."));

    // The user's own OpenAI-compatible endpoint, chosen from a shell while the agent runs.
    QCOMPARE(cli({"key", "set", "custom"}, "sk-live-42\n"), 0);
    QCOMPARE(cli({"settings", "customBaseURL", m_model.url("/custom/v1").toString()}), 0);
    QCOMPARE(cli({"model", "custom", "live-model"}), 0);
    QCOMPARE(cli({"provider", "custom"}), 0);

    keys("ctrl+alt+2");
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/custom/v1/chat/completions").size(), 1, 10000);
    const RecordedRequest request = m_model.requests("/custom/v1/chat/completions").first();
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-live-42"));
    QCOMPARE(request.json()["model"].toString(), QStringLiteral("live-model"));
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    QCOMPARE(status()["outcome"].toObject()["output"].toString(), QStringLiteral("Own answer."));
    QCOMPARE(editorText(), QStringLiteral("Own answer."));
    QCOMPARE(m_model.requests("/v1/chat/completions").size(), 1); // nothing more went to the hosted service
}

void TestAgentSettings::preferenceChangedOnTheCommandLineRulesTheNextRun()
{
    QCOMPARE(cli({"settings", "autoReplace", "false"}), 0);
    QCOMPARE(editorText(), QStringLiteral("Own answer."));
    keys("ctrl+alt+2");
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/custom/v1/chat/completions").size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    QCOMPARE(status()["outcome"].toObject()["replaced"].toBool(), false); // the answer waits in the sidebar
    QCOMPARE(editorText(), QStringLiteral("Own answer."));
}

QTEST_MAIN(TestAgentSettings)
#include "tst_agentsettings.moc"
