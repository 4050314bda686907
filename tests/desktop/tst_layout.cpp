#include "agentprocess.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace std::chrono_literals;

// The running agent follows the keyboard layout: after setxkbmap switches it, Ctrl+Alt+2 still runs the
// second prompt and the paste chord still pastes, whichever keys now carry 2 and V. Programmer Dvorak moves
// both (2 to the key of qwerty 8, on its shifted level; V to the key of qwerty period); German and French
// (AZERTY, whose digits are on the shifted level of the number row) move neither, but must keep working too.
// A digit on a shifted level is pressed without Shift, as Ctrl+Alt and the key that carries it.
class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void hotKeyAndPasteFollowTheLayout_data();
    void hotKeyAndPasteFollowTheLayout();

private:
    static void run(const QString &program, const QStringList &args) { QCOMPARE(QProcess::execute(program, args), 0); }
    static void setLayout(const QStringList &layout) { run("setxkbmap", layout); }
    [[nodiscard]] std::optional<QString> editorText();

    QTemporaryDir m_dir;
    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    QProcess m_editor;
    std::unique_ptr<LinuxPlatform> m_platform;
    QStringList m_layoutBefore; // setxkbmap's arguments for the layout the session had
};

void TestLayout::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    QProcess query;
    query.start("setxkbmap", {"-query"});
    QVERIFY(query.waitForFinished());
    for (const QString &line : QString::fromLatin1(query.readAllStandardOutput()).split(u'\n')) {
        const QString value = line.section(u':', 1).trimmed();
        if (line.startsWith("layout:"))
            m_layoutBefore << "-layout" << value;
        else if (line.startsWith("variant:"))
            m_layoutBefore << "-variant" << value;
    }
    if (!m_layoutBefore.contains("-variant"))
        m_layoutBefore << "-variant"
                       << "";

    m_model.on("POST", "/v1/chat/completions",
               ScriptedReply::json(
                   200,
                   QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "Answer."}}}}}},
                               {"usage", QJsonObject{{"total_tokens", 5}}}}));
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "", m_platform->windows()));
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["prompts"].toInt() >= 2, 20000);
    if (AgentProcess::status()["sidebarVisible"].toBool()) { // the first launch opens the sidebar
        run("xdotool", {"key", "--clearmodifiers", "ctrl+alt+space"});
        QTRY_VERIFY(!AgentProcess::status()["sidebarVisible"].toBool());
    }
}

void TestLayout::cleanup()
{
    setLayout(m_layoutBefore);
}

void TestLayout::cleanupTestCase()
{
    if (!m_layoutBefore.isEmpty())
        setLayout(m_layoutBefore);
    m_agent.reset();
    m_editor.kill();
    m_editor.waitForFinished();
}

std::optional<QString> TestLayout::editorText()
{
    run("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    std::optional<QString> text;
    (void)QTest::qWaitFor(
        [&] {
            const auto focused = runTask(m_platform->accessibility().focused(m_editor.processId(), 1000ms));
            text = focused ? focused->selectedText : std::nullopt;
            return text.has_value();
        },
        5000);
    return text;
}

void TestLayout::hotKeyAndPasteFollowTheLayout_data()
{
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("hotKey"); // as xdotool names it: the unshifted symbol of the key carrying 2
    QTest::newRow("German") << QStringList{"-layout", "de", "-variant", ""} << "ctrl+alt+2";
    QTest::newRow("French AZERTY") << QStringList{"-layout", "fr", "-variant", ""} << "ctrl+alt+eacute";
    QTest::newRow("Programmer Dvorak") << QStringList{"-layout", "us", "-variant", "dvp"} << "ctrl+alt+parenright";
}

void TestLayout::hotKeyAndPasteFollowTheLayout()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, hotKey);
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 10000);
    const qsizetype runsBefore = m_model.requests("/v1/chat/completions").size();

    setLayout(layout);
    QTest::qWait(300); // the agent reads the new keyboard on the server's notification
    run("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    run("xdotool", {"type", "--delay", "20", "words to improve"});
    QCOMPARE(editorText(), QStringLiteral("words to improve")); // selected

    run("xdotool", {"key", "--clearmodifiers", hotKey});
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), runsBefore + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 10000);
    QCOMPARE(AgentProcess::status()["outcome"].toObject()["replaced"].toBool(), true);
    QCOMPARE(editorText(), QStringLiteral("Answer.")); // pasted with the V of this layout
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
