#include "agentprocess.h"
#include "core/defaultprompts.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace TestDesktop;
using namespace std::chrono_literals;

namespace {

// `xdotool ARGS`, waited for.
bool xdotool(const QStringList &args)
{
    return QProcess::execute("xdotool", args) == 0;
}

// A drag with the left button as a hand makes it: GTK needs short pauses between press, moves and release
// to take it as a selection.
void drag(QPoint from, QPoint to, int steps = 3)
{
    QVERIFY(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}));
    QTest::qWait(100);
    QVERIFY(xdotool({"mousedown", "1"}));
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(100);
        const QPoint at = from + (to - from) * i / steps;
        QVERIFY(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
    }
    QTest::qWait(100);
    QVERIFY(xdotool({"mouseup", "1"}));
}

void clickAt(QPoint at)
{
    QVERIFY(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
}

QRect rectOf(const QJsonObject &frame)
{
    return {frame["x"].toInt(), frame["y"].toInt(), frame["width"].toInt(), frame["height"].toInt()};
}

// The X window of the agent with this title.
QString windowNamed(qint64 pid, const QString &title)
{
    QProcess search;
    search.start("xdotool", {"search", "--all", "--pid", QString::number(pid), "--name", "^" + title + "$"});
    search.waitForFinished();
    return QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
}

QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// The mouse ways into the real agent under Xvfb: a drag in a GTK editor brings the button (seen on a grab
// of the screen), whose menu runs the second prompt into the editor; a drag in xterm brings it through
// PRIMARY while the terminal's program runs on; a password field and a single click bring nothing; the edge
// tab is a dock window that opens the sidebar and moves when dragged, to where it is after a restart.
class TestMouseWays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void dragInAnEditorShowsTheButtonAndItsMenuRunsAPrompt();
    void singleClickShowsNothing();
    void passwordFieldShowsNothing();
    void terminalSelectionComesThroughPrimary();
    void edgeTabOpensTheSidebarAndKeepsItsDraggedPlace();

private:
    [[nodiscard]] static QJsonObject mouse() { return AgentProcess::status()["mouse"].toObject(); }
    [[nodiscard]] static QJsonObject button() { return mouse()["selectionButton"].toObject(); }
    [[nodiscard]] bool drive(const QStringList &steps) const;
    [[nodiscard]] std::optional<FocusedText> focused(qint64 pid);
    // The button stays away for longer than the check takes.
    void expectNoButton();

    QTemporaryDir m_dir;
    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    LinuxPlatform m_platform;
    QProcess m_editor;
};

void TestMouseWays::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    m_model.on("POST", "/v1/chat/completions", ScriptedReply::chatAnswer("Polished"));
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
    QVERIFY(AgentProcess::hideFirstLaunchSidebar());
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "Make this better please", m_platform.windows()));
}

void TestMouseWays::cleanupTestCase()
{
    m_editor.kill();
    m_editor.waitForFinished();
    m_agent.reset();
}

bool TestMouseWays::drive(const QStringList &steps) const
{
    return m_agent->drive(steps);
}

std::optional<FocusedText> TestMouseWays::focused(qint64 pid)
{
    return runTask(m_platform.accessibility().focused(pid, 1000ms));
}

void TestMouseWays::expectNoButton()
{
    QTest::qWait(600);
    QVERIFY(!button()["visible"].toBool());
}

void TestMouseWays::dragInAnEditorShowsTheButtonAndItsMenuRunsAPrompt()
{
    std::optional<FocusedText> field;
    QTRY_VERIFY((field = focused(m_editor.processId())) && field->elementRect);
    const QPoint start = field->elementRect->topLeft() + QPoint(3, 9);
    const QPoint end = start + QPoint(60, 0);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage before = screen->grabWindow(0).toImage();

    drag(start, end);
    QTRY_VERIFY(button()["visible"].toBool());
    const QRect shown = rectOf(button());
    QCOMPARE(shown, QRect(end + QPoint(10, 10), QSize(30, 30)));
    const std::optional<QString> selected = focused(m_editor.processId())->selectedText;
    QVERIFY(selected && selected->size() >= 2);
    // It is on the screen: most of its square differs from before.
    const QImage after = screen->grabWindow(0).toImage();
    int changed = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    QVERIFY2(changed > 300, qPrintable(QString::number(changed)));
    // A pop-up that the window manager leaves alone, and the editor stays the active window.
    QVERIFY(run("xwininfo", {"-id", windowNamed(m_agent->pid(), "Scrivlo selection button")})
                .contains("Override Redirect State: yes"));

    clickAt(shown.center());
    QTRY_VERIFY(button()["expanded"].toBool());
    QCOMPARE(rectOf(button()).size(), QSize(230, 264));
    QCOMPARE(m_platform.windows().activeWindow()->pid, m_editor.processId());
    const Prompt second = DefaultPrompts::make().value(1);
    QVERIFY(drive({"click:" + second.title}));
    QTRY_COMPARE_WITH_TIMEOUT(m_model.requests("/v1/chat/completions").size(), 1, 10000);
    QVERIFY(m_model.requests("/v1/chat/completions").first().body.contains(selected->toUtf8()));
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 10000);
    QVERIFY(!button()["visible"].toBool());
    keys("ctrl+a");
    QString expected = QStringLiteral("Make this better please");
    expected.replace(expected.indexOf(*selected), selected->size(), QStringLiteral("Polished"));
    QTRY_COMPARE(focused(m_editor.processId())->selectedText, expected);
}

void TestMouseWays::singleClickShowsNothing()
{
    std::optional<FocusedText> field;
    QTRY_VERIFY((field = focused(m_editor.processId())) && field->elementRect);
    clickAt(field->elementRect->topLeft() + QPoint(20, 9));
    expectNoButton();
}

void TestMouseWays::passwordFieldShowsNothing()
{
    QProcess field;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    field.setProcessEnvironment(env);
    field.start(QStringLiteral(QT_EDITOR), {"--password", "hunter22 secret"});
    QTRY_VERIFY_WITH_TIMEOUT(
        m_platform.windows().activeWindow() && m_platform.windows().activeWindow()->pid == field.processId(), 20000);
    std::optional<FocusedText> read;
    QTRY_VERIFY_WITH_TIMEOUT((read = focused(field.processId())) && read->elementRect, 10000);
    QVERIFY(read->secure);
    const QPoint start = read->elementRect->topLeft() + QPoint(4, read->elementRect->height() / 2);
    drag(start, start + QPoint(80, 0));
    expectNoButton();
    field.kill();
    field.waitForFinished();
}

void TestMouseWays::terminalSelectionComesThroughPrimary()
{
    const QString pidFile = m_dir.filePath("cat.pid");
    QProcess terminal;
    terminal.start(
        "xterm",
        {"-e", "sh", "-c",
         QStringLiteral("printf 'hello from the terminal\\n'; echo $$ > '%1'; exec cat > /dev/null").arg(pidFile)});
    QTRY_VERIFY_WITH_TIMEOUT(
        m_platform.windows().activeWindow() && m_platform.windows().activeWindow()->pid == terminal.processId(), 20000);
    QTRY_VERIFY(QFile(pidFile).size() > 0);
    QFile pidText(pidFile);
    QVERIFY(pidText.open(QIODevice::ReadOnly));
    const QString program = QStringLiteral("/proc/%1/stat").arg(pidText.readAll().trimmed().toInt());
    const auto running = [&program] {
        QFile stat(program);
        return stat.open(QIODevice::ReadOnly) && stat.readAll().split(' ').value(2) != "T";
    };
    QVERIFY(!focused(terminal.processId())); // nothing on the accessibility bus
    const quint64 clipboard = m_platform.clipboard().changeCount();

    const QString wid = QString::number(m_platform.windows().activeWindow()->window);
    QVERIFY(xdotool({"mousemove", "--window", wid, "4", "8"}));
    QProcess where;
    where.start("xdotool", {"getmouselocation", "--shell"});
    where.waitForFinished();
    const QString location = QString::fromLatin1(where.readAllStandardOutput());
    const QPoint start(location.section("X=", 1).section('\n', 0, 0).toInt(),
                       location.section("Y=", 1).section('\n', 0, 0).toInt());
    drag(start, start + QPoint(60, 0));
    QTRY_VERIFY(button()["visible"].toBool());
    QVERIFY(running());
    QCOMPARE(m_platform.clipboard().changeCount(), clipboard); // nothing copied to find out

    // An old selection brings nothing: a click elsewhere leaves PRIMARY to the terminal, unchanged.
    clickAt(start + QPoint(0, 40));
    expectNoButton();
    // A double click on a word brings it; a key press hides it.
    QVERIFY(xdotool({"mousemove", QString::number(start.x() + 2), QString::number(start.y()), "click", "--repeat", "2",
                     "--delay", "120", "1"}));
    QTRY_VERIFY(button()["visible"].toBool());
    keys("shift+Left");
    QTRY_VERIFY(!button()["visible"].toBool());
    QVERIFY(running());
    terminal.kill();
    terminal.waitForFinished();
}

void TestMouseWays::edgeTabOpensTheSidebarAndKeepsItsDraggedPlace()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QJsonObject tab = mouse()["edgeTabs"].toArray().first().toObject();
    QVERIFY(tab["visible"].toBool());
    const QRect frame = rectOf(tab);
    QCOMPARE(frame, QRect(screen.right() + 1 - 36, screen.top() + qRound((screen.height() - 96) * 0.38), 36, 96));
    const QString wid = windowNamed(m_agent->pid(), "Scrivlo edge tab");
    QVERIFY(!wid.isEmpty());
    const QString properties = run("xprop", {"-id", wid, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"});
    QVERIFY2(properties.contains("_NET_WM_WINDOW_TYPE_DOCK"), qPrintable(properties));
    QVERIFY2(properties.contains("_NET_WM_STATE_ABOVE"), qPrintable(properties));

    // A click opens the sidebar, which covers the tab of its screen.
    clickAt(frame.topLeft() + QPoint(31, 48));
    QTRY_VERIFY(AgentProcess::status()["sidebarVisible"].toBool());
    QTRY_VERIFY(!mouse()["edgeTabs"].toArray().first().toObject()["visible"].toBool());
    keys("ctrl+alt+space");
    QTRY_VERIFY(mouse()["edgeTabs"].toArray().first().toObject()["visible"].toBool());

    // Pointed at, it widens; dragged 200 pixels up, it moves, and no sidebar opens.
    QVERIFY(xdotool({"mousemove", QString::number(frame.x() + 31), QString::number(frame.y() + 48)}));
    QTRY_VERIFY(mouse()["edgeTabs"].toArray().first().toObject()["expanded"].toBool());
    drag(frame.topLeft() + QPoint(31, 48), frame.topLeft() + QPoint(31, 48 - 200), 5);
    QTRY_COMPARE(rectOf(mouse()["edgeTabs"].toArray().first().toObject()).y(), frame.y() - 200);
    const double position = mouse()["edgeTabPosition"].toDouble();
    QVERIFY2(qAbs(position - (0.62 + 200.0 / (screen.height() - 96))) < 0.002, qPrintable(QString::number(position)));
    QVERIFY(!AgentProcess::status()["sidebarVisible"].toBool());
    QVERIFY(xdotool({"mousemove", "200", "200"}));
    QTRY_VERIFY(!mouse()["edgeTabs"].toArray().first().toObject()["expanded"].toBool());

    QVERIFY(m_agent->restart());
    tab = mouse()["edgeTabs"].toArray().first().toObject();
    QCOMPARE(rectOf(tab).y(), frame.y() - 200);
}

QTEST_MAIN(TestMouseWays)
#include "tst_mouseways.moc"
