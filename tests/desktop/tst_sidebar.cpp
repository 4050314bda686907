#include "agentprocess.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// The sidebar and the prompt editor in the real agent, driven as a user would through the accessibility
// bus: a prompt made in the editor from typed text, found by the search, moved to the top through its row
// menu, run with Ctrl+Alt+1 on a selection in a GTK editor, and deleted; a second computer of the account
// lists the same prompts in the same order after its refresh.
class TestSidebar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void makeFindMoveRunDelete();

private:
    // Runs the accessibility driver's steps against `agent`; false when one failed.
    bool drive(const AgentProcess &agent, const QStringList &steps);
    // The titles in the agent's prompt cache, in their order: what it lists.
    static QStringList cachedTitles(const AgentProcess &agent);

    QTemporaryDir m_dir;
    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    QProcess m_editor;
    std::unique_ptr<LinuxPlatform> m_platform;
    std::optional<AppHandle> m_editorWindow;
};

bool TestSidebar::drive(const AgentProcess &agent, const QStringList &steps)
{
    return agent.drive(steps);
}

QStringList TestSidebar::cachedTitles(const AgentProcess &agent)
{
    const QDir folder(agent.home() + QStringLiteral("/data/Scrivlo"));
    const QStringList caches = folder.entryList({QStringLiteral("prompts-*.json")});
    if (caches.size() != 1)
        return {};
    QFile file(folder.filePath(caches.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList titles;
    for (const QJsonValue &prompt : QJsonDocument::fromJson(file.readAll()).array())
        titles.append(prompt[QStringLiteral("title")].toString());
    return titles;
}

void TestSidebar::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    m_model.on("POST", "/v1/chat/completions",
               ScriptedReply::json(
                   200,
                   QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "LOUD CAT"}}}}}},
                               {"usage", QJsonObject{{"total_tokens", 5}}}}));
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "the cat", m_platform->windows()));
    m_editorWindow = m_platform->windows().activeWindow();
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(AgentProcess::status()["prompts"].toInt(), 10, 15000); // the default prompts
}

void TestSidebar::cleanupTestCase()
{
    m_agent.reset();
    m_editor.kill();
    m_editor.waitForFinished();
}

void TestSidebar::makeFindMoveRunDelete()
{
    // The first start shows the sidebar.
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["sidebarVisible"].toBool(), 10000);

    // A new prompt, typed into the editor window.
    QVERIFY(drive(*m_agent,
                  {"click:New prompt", "see:Create prompt", "type:Name=  Shout ", "type:Instruction=Make it loud.",
                   "click:Create prompt"}));
    QTRY_COMPARE_WITH_TIMEOUT(AgentProcess::status()["prompts"].toInt(), 11, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!AgentProcess::status()["editorOpen"].toBool(), 5000); // closed after the save
    QCOMPARE(cachedTitles(*m_agent).last(), QStringLiteral("Shout")); // trimmed, at the end

    // Found by the search, which hides the others; cleared, then moved to the top through its menu (the
    // welcome card put away first, so that the whole list shows).
    QVERIFY(drive(*m_agent, {"type:Search prompts=loud", "see:Shout", "click:Clear search", "click:Got it"}));
    for (int step = 0; step < 10; ++step)
        QVERIFY2(drive(*m_agent, {"menu:Shout", "click:Move Up"}), qPrintable(QString::number(step)));
    QTRY_COMPARE_WITH_TIMEOUT(cachedTitles(*m_agent).first(), QStringLiteral("Shout"), 5000);

    // Back in the editor, Ctrl+Alt+1 now runs it on the selection.
    m_platform->windows().activate(*m_editorWindow);
    QTRY_VERIFY_WITH_TIMEOUT(m_platform->windows().activeWindow() == m_editorWindow, 5000);
    m_model.clearRequests();
    TestDesktop::keys(QStringLiteral("ctrl+a"));
    TestDesktop::keys(QStringLiteral("ctrl+alt+1"));
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["outcome"].toObject()["replaced"].toBool(), 15000);
    QCOMPARE(m_model.requests().size(), 1);
    QVERIFY(m_model.requests().first().body.contains("Make it loud."));
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 10000);

    // A second computer of the account lists the same prompts in the same order after its refresh.
    const QStringList order = cachedTitles(*m_agent);
    QCOMPARE(order.size(), 11);
    QTest::qWait(1000); // the moves' order writes go out in the background
    m_agent->stop();
    AgentProcess second(*m_agent);
    QVERIFY(second.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(cachedTitles(second), order, 15000);

    // Deleted there, after the confirmation.
    QVERIFY(drive(second, {"menu:Shout", "click:Delete…", "see:Delete “Shout”?", "click:Delete"}));
    QTRY_COMPARE_WITH_TIMEOUT(AgentProcess::status()["prompts"].toInt(), 10, 10000);
    QCOMPARE(cachedTitles(second), order.mid(1));
}

QTEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"
