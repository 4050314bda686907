#include "agentprocess.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>

using namespace TestSupport;
using namespace TestDesktop;
using namespace std::chrono_literals;

// A paste the application never fetches, through the running agent: LibreOffice Writer sometimes pastes a
// stale copy of its own instead of Scrivlo's. The test editor's paste-ignoring mode stands in for it (Writer's
// race cannot be provoked at will). The run must not say it replaced anything, and the answer must stay on
// the clipboard rather than be lost when the user's clipboard is put back.
class TestIgnoredPaste : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void theAnswerStaysOnTheClipboard();

private:
    [[nodiscard]] std::optional<QString> selectedText();

    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    LinuxPlatform m_platform;
    QProcess m_editor;
};

void TestIgnoredPaste::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    m_model.on("POST", "/v1/chat/completions", ScriptedReply::chatAnswer("Polished"));
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
    QVERIFY(AgentProcess::hideFirstLaunchSidebar());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    m_editor.setProcessEnvironment(env);
    m_editor.start(QStringLiteral(QT_EDITOR), {"--ignore-paste", "Make this better."});
    QTRY_VERIFY_WITH_TIMEOUT(
        m_platform.windows().activeWindow() && m_platform.windows().activeWindow()->pid == m_editor.processId(), 30000);
}

void TestIgnoredPaste::cleanupTestCase()
{
    m_editor.kill();
    m_editor.waitForFinished();
    m_agent.reset();
}

std::optional<QString> TestIgnoredPaste::selectedText()
{
    keys("ctrl+a");
    std::optional<QString> text;
    (void)QTest::qWaitFor(
        [&] {
            const auto focused = runTask(m_platform.accessibility().focused(m_editor.processId(), 1000ms));
            text = focused ? focused->selectedText : std::nullopt;
            return text.has_value();
        },
        10000);
    return text;
}

void TestIgnoredPaste::theAnswerStaysOnTheClipboard()
{
    ClipboardAccess &clipboard = m_platform.clipboard();
    const ClipboardSnapshot users{{{"image/png", QByteArray("\x89PNG\r\n\x1a\n-user-", 14)}, {"text/plain", "mine"}}};
    runTask(clipboard.restore(users));
    QTRY_COMPARE(clipboard.text(), QStringLiteral("mine"));
    QCOMPARE(selectedText(), QStringLiteral("Make this better."));

    keys("ctrl+alt+2");
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), 1, 15000);
    QVERIFY(m_model.requests("/v1/chat/completions").first().body.contains("Make this better."));
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 15000);
    const QJsonObject status = AgentProcess::status();
    QCOMPARE(status["outcome"].toObject()["replaced"].toBool(), false);
    QCOMPARE(status["outcome"].toObject()["pasteFailed"].toBool(), true);
    QCOMPARE(status["hudText"].toString(), QStringLiteral("Couldn't paste; the answer is here"));
    // Well after the clipboard would have been put back, the answer is still there to paste by hand.
    QTest::qWait(1500);
    QCOMPARE(clipboard.text(), QStringLiteral("Polished"));
    QCOMPARE(selectedText(), QStringLiteral("Make this better."));
}

QTEST_MAIN(TestIgnoredPaste)
#include "tst_ignoredpaste.moc"
