#include "agentprocess.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// What the sidebar does to the user's document beside it, in the real agent and a real GTK editor: a
// secondary click on a row only opens its menu, which Escape closes; Tab moves through the sidebar's own
// controls and never into the editor; Replace after Undo pastes nothing over an unselected text.
class TestSidebarKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void secondaryClickOnlyOpensTheMenu();
    void tabStaysInTheSidebar();
    void replaceAfterUndoNeedsASelection();
    void theEditorTakesTypingAtOnce();

private:
    [[nodiscard]] bool editorActive() const
    {
        const auto active = m_platform->windows().activeWindow();
        return active && active->pid == m_editor.processId();
    }
    [[nodiscard]] bool agentActive() const
    {
        const auto active = m_platform->windows().activeWindow();
        return active && active->pid == m_agent->pid();
    }
    // The editor's whole text, as its accessibility tells it.
    [[nodiscard]] QString editorText() const
    {
        QProcess driver;
        driver.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(A11Y_DRIVER), QString::number(m_editor.processId()), QStringLiteral("text")});
        if (!QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 20000))
            return QStringLiteral("(no answer)");
        return QString::fromUtf8(driver.readAllStandardOutput());
    }

    static constexpr auto kText = "alpha beta gamma";

    QTemporaryDir m_dir;
    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    QProcess m_editor;
    std::unique_ptr<LinuxPlatform> m_platform;
    std::optional<AppHandle> m_editorWindow;
};

void TestSidebarKeys::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    m_model.on("POST", "/v1/chat/completions",
               ScriptedReply::json(
                   200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "ANSWER"}}}}}},
                                    {"usage", QJsonObject{{"total_tokens", 5}}}}));
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), kText, m_platform->windows()));
    m_editorWindow = m_platform->windows().activeWindow();
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(AgentProcess::status()["prompts"].toInt(), 10, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["sidebarVisible"].toBool(), 10000);
    QVERIFY(m_agent->drive({"click:Got it"})); // the welcome card away: the whole list shows
}

void TestSidebarKeys::cleanupTestCase()
{
    m_agent.reset();
    m_editor.kill();
    m_editor.waitForFinished();
}

// Each case starts in the editor, its whole text selected, with the sidebar shown beside it.
void TestSidebarKeys::init()
{
    if (!AgentProcess::status()["sidebarVisible"].toBool())
        TestDesktop::keys(QStringLiteral("ctrl+alt+space"));
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["sidebarVisible"].toBool(), 5000);
    m_platform->windows().activate(*m_editorWindow);
    QTRY_VERIFY_WITH_TIMEOUT(editorActive(), 5000);
    TestDesktop::keys(QStringLiteral("ctrl+a"));
    m_model.clearRequests();
}

void TestSidebarKeys::secondaryClickOnlyOpensTheMenu()
{
    QVERIFY(m_agent->drive({"menu:Polish", "see:Move Up"}));
    QTRY_VERIFY_WITH_TIMEOUT(agentActive(), 5000); // the menu took the keyboard
    // The press went to the menu, and the release of the same click too: nothing ran.
    QVERIFY(AgentProcess::idle());
    QVERIFY(AgentProcess::status()["outcome"].toObject().isEmpty());
    QVERIFY(m_model.requests().isEmpty());

    // Escape closes it, and the keyboard goes back to the editor, whose text is untouched.
    TestDesktop::keys(QStringLiteral("Escape"));
    QVERIFY(m_agent->drive({"gone:Move Up"}));
    QTRY_VERIFY_WITH_TIMEOUT(editorActive(), 5000);
    QVERIFY(m_model.requests().isEmpty());
    QCOMPARE(editorText(), QString::fromLatin1(kText));
}

void TestSidebarKeys::tabStaysInTheSidebar()
{
    QVERIFY(m_agent->drive({"click:Search prompts"}));
    QTRY_VERIFY_WITH_TIMEOUT(agentActive(), 5000);

    // Round the sidebar and back: every control is reached, and the keyboard stays in the sidebar.
    QSet<QString> reached;
    for (const QString &key : {QStringLiteral("Tab"), QStringLiteral("shift+Tab")}) {
        for (int press = 0; press < 16; ++press) {
            TestDesktop::keys(key);
            QString focused;
            QVERIFY(m_agent->drive({"focused"}, &focused));
            reached.insert(focused);
            QVERIFY2(agentActive(), qPrintable(key + QStringLiteral(" ") + QString::number(press)));
        }
    }
    for (const char *control : {"Search prompts", "Polish", "Take the tour", "New prompt", "Settings & stats",
                                "Hide sidebar (Ctrl+Alt+Space)"})
        QVERIFY2(reached.contains(QString::fromUtf8(control)), control);
    QVERIFY(std::any_of(reached.begin(), reached.end(), [](const QString &name) {
        return name.startsWith(u"Scrivlo AI"); // the footer
    }));
    QVERIFY(m_model.requests().isEmpty());

    // Escape hides the sidebar and gives the keyboard back; the editor's text is what it was, byte for byte.
    TestDesktop::keys(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!AgentProcess::status()["sidebarVisible"].toBool(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(editorActive(), 5000);
    QCOMPARE(editorText(), QString::fromLatin1(kText));
}

void TestSidebarKeys::replaceAfterUndoNeedsASelection()
{
    TestDesktop::keys(QStringLiteral("ctrl+alt+1"));
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["outcome"].toObject()["replaced"].toBool(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(editorText(), QStringLiteral("ANSWER"), 5000);

    // Undo brings the text back, unselected; Replace then pastes nothing beside it and says why.
    QVERIFY(m_agent->drive({"click:Undo", "see:Replace"}));
    QTRY_COMPARE_WITH_TIMEOUT(editorText(), QString::fromLatin1(kText), 5000);
    QVERIFY(m_agent->drive({"click:Replace", "see:Select the text to replace, then click Replace."}));
    QCOMPARE(editorText(), QString::fromLatin1(kText));

    // Selected again, it is replaced.
    QTRY_VERIFY_WITH_TIMEOUT(editorActive(), 5000);
    TestDesktop::keys(QStringLiteral("ctrl+a"));
    QVERIFY(m_agent->drive({"click:Replace"}));
    QTRY_COMPARE_WITH_TIMEOUT(editorText(), QStringLiteral("ANSWER"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 10000);
}

// Typing right after the editor opens goes into the prompt's name.
void TestSidebarKeys::theEditorTakesTypingAtOnce()
{
    QVERIFY(m_agent->drive({"click:New prompt", "see:Create prompt"}));
    QTRY_VERIFY_WITH_TIMEOUT(agentActive(), 5000);
    QVERIFY(QProcess::execute("xdotool", {"type", "--delay", "20", "Quick"}) == 0);
    QString name;
    QVERIFY(m_agent->drive({"field:Name"}, &name));
    QCOMPARE(name.section(u'\t', 1), QStringLiteral("Quick"));
    TestDesktop::keys(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!AgentProcess::status()["editorOpen"].toBool(), 5000);
}

QTEST_MAIN(TestSidebarKeys)
#include "tst_sidebarkeys.moc"
