#include "agentprocess.h"
#include "core/defaultprompts.h"
#include "desktop/singleinstance.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace std::chrono_literals;

// The whole agent, end to end: the real scrivlo program signed in to a real scrivlo-server whose model is
// this test's loopback server, a real GTK editor, and Ctrl+Alt+2 pressed on the X server.
using namespace TestDesktop;

class TestAgent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void quietRunShowsTheHudAndPastesInPlace();
    void runWithTheSidebarShownShowsNoHud();
    void desktopActionsActWithoutAKeyGrab();
    void laterLaunchShowsTheSidebar();
    void trayIconAndMenu();
    void accountChangesOnTheCommandLineReachTheAgent();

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
    LoopbackServer m_model;
    std::unique_ptr<ScrivloServer> m_server;
    QProcessEnvironment m_env;
    QProcess m_tray;
    QProcess m_agent;
    QProcess m_editor;
    LinuxPlatform m_platform;
    ActiveWindowTracker *m_desktop = &m_platform.windows();
    AccessibilityReader &m_accessibility = m_platform.accessibility();
    ClipboardAccess &m_clipboard = m_platform.clipboard();
    const QString m_promptTitle = DefaultPrompts::make().value(1).title;
};

void TestAgent::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    // The model answers after a while, so that the heads-up message can be seen working.
    m_model.on("POST", "/v1/chat/completions", ScriptedReply::chatAnswer("Polished text.").after(1500ms));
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

    QVERIFY(startGtkEditor(m_editor, m_home.filePath("notes.txt"), "  Make this better. ", *m_desktop));

    // A system tray along the top edge of the screen, which windows leave free.
    m_tray.start("trayer",
                 {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24", "--SetDockType",
                  "true", "--SetPartialStrut", "true"});
    QVERIFY(m_tray.waitForStarted());
    QTRY_VERIFY(!trayPanel().isEmpty());

    m_agent.setProcessEnvironment(m_env);
    m_agent.setProcessChannelMode(QProcess::ForwardedChannels);
    m_agent.start(QStringLiteral(SCRIVLO_BINARY), {});
    QTRY_VERIFY_WITH_TIMEOUT(status()["launched"].toBool(), 20000);
    QVERIFY(status()["sidebarVisible"].toBool()); // the first launch opens the sidebar
    keys("ctrl+alt+space");
    QTRY_VERIFY(!status()["sidebarVisible"].toBool());
}

void TestAgent::cleanupTestCase()
{
    for (QProcess *process : {&m_agent, &m_editor, &m_tray}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
    if (m_server)
        cli({"account", "signout"}); // the session's keyring is shared with the other tests
}

QJsonObject TestAgent::status()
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

int TestAgent::cli(const QStringList &args, const QByteArray &input)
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

std::optional<QString> TestAgent::editorText()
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

void TestAgent::quietRunShowsTheHudAndPastesInPlace()
{
    const ClipboardSnapshot users{{{"image/png", QByteArray("\x89PNG\r\n\x1a\n-user-", 14)}, {"text/plain", "mine"}}};
    runTask(m_clipboard.restore(users));
    QTRY_COMPARE(m_clipboard.text(), QStringLiteral("mine"));
    QCOMPARE(editorText(), QStringLiteral("  Make this better. ")); // selected
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage before = screen->grabWindow(0).toImage();

    keys("ctrl+alt+2");
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), 1, 10000);
    const QJsonObject working = status();
    QCOMPARE(working["hudText"].toString(), m_promptTitle + u'…');
    QVERIFY(working["hudShown"].toBool());
    // The screen shows it: the capsule sits centred, 72 pixels above the bottom of the screen.
    QTest::qWait(200);
    const QImage during = screen->grabWindow(0).toImage();
    const QRect area = screen->availableGeometry();
    int changed = 0;
    for (int y = area.bottom() - 72 - 40; y < area.bottom() - 72; ++y)
        for (int x = area.center().x() - 60; x < area.center().x() + 60; ++x)
            changed += before.pixel(x, y) != during.pixel(x, y);
    QVERIFY2(changed > 1000, qPrintable(QString::number(changed)));

    QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    const QJsonObject done = status();
    QVERIFY2(done["hudText"].toString().startsWith(QStringLiteral("Done · ~")), qPrintable(done["hudText"].toString()));
    QCOMPARE(done["outcome"].toObject()["replaced"].toBool(), true);
    QCOMPARE(editorText(), QStringLiteral("  Polished text. ")); // the selection's edge whitespace kept
    QTRY_COMPARE_WITH_TIMEOUT(m_clipboard.text(), QStringLiteral("mine"), 3000); // put back 700 ms after the paste
    QCOMPARE(m_clipboard.snapshot().formats.first(), users.formats.first());
}

void TestAgent::runWithTheSidebarShownShowsNoHud()
{
    QTRY_VERIFY_WITH_TIMEOUT(!status()["hudShown"].toBool(), 5000); // the last message has gone
    QVERIFY(QProcess::execute("xdotool", {"type", "--delay", "20", "Second try."}) == 0);
    QCOMPARE(editorText(), QStringLiteral("Second try."));
    keys("ctrl+alt+space");
    QTRY_VERIFY(status()["sidebarVisible"].toBool());
    QCOMPARE(m_desktop->activeWindow()->pid, m_editor.processId()); // the panel took no focus

    keys("ctrl+alt+2");
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), 2, 10000);
    QVERIFY(!status()["hudShown"].toBool());
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    const QJsonObject done = status();
    QVERIFY(!done["hudShown"].toBool());
    QCOMPARE(done["outcome"].toObject()["output"].toString(), QStringLiteral("Polished text."));
    QCOMPARE(done["outcome"].toObject()["promptTitle"].toString(), m_promptTitle);
    QCOMPARE(editorText(), QStringLiteral("Polished text."));
}

void TestAgent::desktopActionsActWithoutAKeyGrab()
{
    // As a desktop calls it (GLib's own D-Bus client): run the second prompt on the editor's selection.
    QVERIFY(QProcess::execute("xdotool", {"type", "--delay", "20", "Third try."}) == 0);
    QCOMPARE(editorText(), QStringLiteral("Third try."));
    const int runs = m_model.requests("/v1/chat/completions").size();
    const auto activateAction = [](const QString &name, const QString &parameter) {
        return QProcess::execute("gdbus",
                                 {"call", "--session", "--dest", "app.scrivlo.Scrivlo", "--object-path",
                                  "/app/scrivlo/Scrivlo", "--method", "org.freedesktop.Application.ActivateAction",
                                  name, parameter, "{}"});
    };
    QCOMPARE(activateAction("run-prompt", "[<2>]"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), runs + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 10000);
    QCOMPARE(status()["outcome"].toObject()["promptTitle"].toString(), m_promptTitle);
    QCOMPARE(editorText(), QStringLiteral("Polished text."));
    QVERIFY(activateAction("launch-missiles", "[]") != 0); // an error reply, nothing done
    QVERIFY(activateAction("run-prompt", "[<'two'>]") != 0);

    // `scrivlo trigger`, over the bus and, without one, over the agent's socket.
    const bool visible = status()["sidebarVisible"].toBool();
    QCOMPARE(cli({"trigger", "sidebar"}), 0);
    QTRY_COMPARE(status()["sidebarVisible"].toBool(), !visible);
    const QProcessEnvironment withBus = m_env;
    m_env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_home.filePath("no-bus")); // nor one autolaunched
    const int withoutBus = cli({"trigger", "sidebar"});
    m_env = withBus;
    QCOMPARE(withoutBus, 0);
    QTRY_COMPARE(status()["sidebarVisible"].toBool(), visible);
    QCOMPARE(cli({"trigger", "0"}), 2);
    QCOMPARE(cli({"trigger", "frobnicate"}), 2);
}

void TestAgent::laterLaunchShowsTheSidebar()
{
    const QProcessEnvironment saved = m_env;
    const auto launchWith = [&](const QString &variable, const QString &value) {
        m_env.insert(variable, value);
        const int status = cli({"--show"});
        m_env = saved;
        return status;
    };
    // Over the session bus, as the desktop's menu launches it: the agent's socket is out of reach.
    keys("ctrl+alt+space");
    QTRY_VERIFY(!status()["sidebarVisible"].toBool());
    QDir(m_home.path()).mkdir("elsewhere");
    QCOMPARE(launchWith("XDG_RUNTIME_DIR", m_home.filePath("elsewhere")), 0);
    QTRY_VERIFY(status()["sidebarVisible"].toBool());
    // Without a bus, over the socket.
    keys("ctrl+alt+space");
    QTRY_VERIFY(!status()["sidebarVisible"].toBool());
    QCOMPARE(launchWith("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_home.filePath("no-bus")), 0);
    QTRY_VERIFY(status()["sidebarVisible"].toBool());
    QCOMPARE(m_agent.state(), QProcess::Running);
}

void TestAgent::trayIconAndMenu()
{
    QTRY_VERIFY(status()["trayIcon"].toBool());
    const bool visible = status()["sidebarVisible"].toBool();
    const auto clickIcon = [](const QString &button) {
        return QProcess::execute("xdotool", {"mousemove", "--window", trayPanel(), "12", "12", "click", button});
    };
    QCOMPARE(clickIcon("1"), 0); // a click shows or hides the sidebar
    QTRY_COMPARE(status()["sidebarVisible"].toBool(), !visible);
    QTest::qWait(600); // not a double-click
    QCOMPARE(clickIcon("1"), 0);
    QTRY_COMPARE(status()["sidebarVisible"].toBool(), visible);

    QCOMPARE(clickIcon("3"), 0); // the menu: Show Sidebar, Take the Tour…, New Prompt…, Stats…
    QTest::qWait(300);
    for (const char *key : {"Down", "Down", "Down", "Down", "Return"})
        keys(QString::fromLatin1(key));
    QTRY_VERIFY(status()["settingsOpen"].toBool());
    QCOMPARE(status()["settingsTab"].toString(), QStringLiteral("stats"));
    QCOMPARE(cli({"--settings=ai"}), 0); // a later launch naming a tab turns the open window to it
    QTRY_COMPARE(status()["settingsTab"].toString(), QStringLiteral("ai"));
    keys("ctrl+alt+space"); // the settings window took the focus; the agent keeps working
    QTRY_VERIFY(status()["sidebarVisible"].toBool() != visible);
}

void TestAgent::accountChangesOnTheCommandLineReachTheAgent()
{
    QVERIFY(status()["signedIn"].toBool());
    QCOMPARE(cli({"account", "signout"}), 0);
    QTRY_VERIFY(!status()["signedIn"].toBool());
    QCOMPARE(status()["prompts"].toInt(), 0);
    QVERIFY(status()["outcome"].toObject().isEmpty());
    QVERIFY(!status()["settingsOpen"].toBool()); // the settings window of the account closed with it

    QCOMPARE(cli({"account", "signin", "--email", "ada@example.org"}, "secret-1\n"), 0);
    QTRY_VERIFY(status()["signedIn"].toBool());
    QTRY_COMPARE(status()["prompts"].toInt(), 10);
}

QTEST_MAIN(TestAgent)
#include "tst_agent.moc"
