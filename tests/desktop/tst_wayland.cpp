#include "agentprocess.h"
#include "desktop/hotkeys.h"
#include "desktop/hudcontroller.h"
#include "desktop/sidebarcontroller.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"
#include "platform/linux/portalhotkeygrabber.h"
#include "platform/linux/waylanddatacontrol.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyCombination>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Scrivlo on a Wayland desktop (scripts/lib/wayland-session: a headless KWin, the desktop portal with KDE's back
// end): the hot keys go to the desktop through its GlobalShortcuts portal, and the desktop's activation of one
// runs its action, in the platform layer and in the real agent, which pastes the answer through the portal's
// keyboard and the compositor's data control.
class TestWayland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void portalTakesTheTenShortcuts();
    void dataControlReadsAndSetsSelections_data();
    void dataControlReadsAndSetsSelections();
    void activationReachesTheAgent();
    void sidebarTakesTheKeyboardOnlyWhileTyping();
    void debugSelectionNamesTheBackend();
    void copyFallbackPutsTheClipboardBack();
};

using namespace TestSupport;

namespace {

// KWin's shortcut registry, where the portal's KDE back end keeps the shortcuts of a session: named after the
// session's token for a program started outside an application scope, as here.
const QString kComponent = QStringLiteral("scrivlo");

// The test session's one screen (scripts/lib/wayland-session), without panels.
const QRect kScreen(0, 0, 1280, 800);

QDBusMessage globalAccel(const QString &path, const QString &interface, const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), path, interface, method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

// The keys KWin holds for one of Scrivlo's shortcuts.
QList<int> keysOf(const QString &shortcut)
{
    const QDBusMessage reply
        = globalAccel(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
                      QStringLiteral("shortcut"), {QStringList{kComponent, shortcut, kComponent, QString()}});
    const QVariant keys = reply.arguments().value(0);
    return keys.canConvert<QDBusArgument>() ? qdbus_cast<QList<int>>(keys.value<QDBusArgument>()) : QList<int>();
}

QStringList shortcutNames()
{
    return globalAccel(QStringLiteral("/component/") + kComponent, QStringLiteral("org.kde.kglobalaccel.Component"),
                       QStringLiteral("shortcutNames"), {})
        .arguments()
        .value(0)
        .toStringList();
}

// What KWin does when the user presses the shortcut's keys.
bool press(const QString &shortcut)
{
    return globalAccel(QStringLiteral("/component/") + kComponent, QStringLiteral("org.kde.kglobalaccel.Component"),
                       QStringLiteral("invokeShortcut"), {shortcut})
               .type()
        == QDBusMessage::ReplyMessage;
}

// Presses the sidebar's shortcut until the agent's sidebar is `shown` (a press it had not heard yet is repeated).
bool toggleSidebarTo(bool shown)
{
    const auto reached = [shown] { return AgentProcess::status()["sidebarVisible"].toBool() == shown; };
    return QTest::qWaitFor(
        [&] { return reached() || (press(QStringLiteral("hotkey-100")) && QTest::qWaitFor(reached, 1000)); }, 10000);
}

// A native Wayland editor holding `text`, all of it selected, on the accessibility bus.
void startEditor(QProcess &editor, const QString &text)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(QT_EDITOR), {QStringLiteral("--selected"), text});
    QVERIFY(editor.waitForStarted());
}

// What the accessibility bus shows of the editor (a11ydriver.py's `text` and `active` steps).
QString askEditor(const QProcess &editor, const QString &step)
{
    QProcess driver;
    driver.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(A11Y_DRIVER), QString::number(editor.processId()), step});
    driver.waitForFinished(15000);
    return QString::fromUtf8(driver.readAllStandardOutput());
}

QString editorText(const QProcess &editor)
{
    return askEditor(editor, QStringLiteral("text"));
}

// The clipboard as another Wayland client sees it, through wl-clipboard's own data-control client.
QString clipboardText()
{
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    paste.waitForFinished(5000);
    return QString::fromUtf8(paste.readAllStandardOutput());
}

QStringList clipboardTypes()
{
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
    paste.waitForFinished(5000);
    QStringList types = QString::fromUtf8(paste.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    types.sort();
    return types;
}

// Puts `text` on the clipboard; wl-copy stays behind to serve it until another client takes the clipboard.
bool wlCopy(const QString &text)
{
    QProcess copy;
    copy.start(QStringLiteral("wl-copy"), {text});
    return copy.waitForFinished(5000) && copy.exitCode() == 0;
}

// `scrivlo debug selection`'s report, once it names an active window; empty before.
QByteArray debugSelection()
{
    QProcess debug;
    debug.start(QStringLiteral(SCRIVLO_BINARY), {QStringLiteral("debug"), QStringLiteral("selection")});
    if (!debug.waitForFinished(20000) || debug.exitCode() != 0)
        return {};
    return debug.readAllStandardOutput();
}

int combined(Qt::Key key)
{
    return QKeyCombination(Qt::ControlModifier | Qt::AltModifier, key).toCombined();
}

// The windows as KWin has them (where, which kind, which is active): a KWin script reads them and calls back on the
// session bus, the only way out of KWin's scripting.
class KWinWindows : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.scrivlo.WindowProbe")

public:
    // The windows of the program with this process id, each {caption, x, y, width, height, active, dock,
    // notification, skipTaskbar, skipSwitcher}.
    QJsonArray of(qint64 pid)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!m_registered) {
            m_registered = bus.registerService(QStringLiteral("org.scrivlo.WindowProbe"))
                && bus.registerObject(QStringLiteral("/"), this, QDBusConnection::ExportScriptableSlots);
        }
        QFile script(m_dir.filePath(QStringLiteral("probe.js")));
        if (!m_registered || !script.open(QIODevice::WriteOnly))
            return {};
        script.write(R"(
            var found = [];
            var windows = workspace.clientList();
            for (var i = 0; i < windows.length; ++i) {
                var w = windows[i];
                found.push({caption: w.caption, pid: w.pid, x: w.frameGeometry.x, y: w.frameGeometry.y,
                            width: w.frameGeometry.width, height: w.frameGeometry.height, active: w.active,
                            dock: w.dock, notification: w.notification, skipTaskbar: w.skipTaskbar,
                            skipSwitcher: w.skipSwitcher});
            }
            callDBus("org.scrivlo.WindowProbe", "/", "org.scrivlo.WindowProbe", "report", JSON.stringify(found));
        )");
        script.close();
        const QString name = QStringLiteral("scrivlo-probe-%1").arg(++m_asked);
        const int reportsBefore = m_reports;
        kwin(QStringLiteral("loadScript"), {script.fileName(), name});
        kwin(QStringLiteral("start"), {});
        const bool reported = QTest::qWaitFor([&] { return m_reports > reportsBefore; }, 5000);
        kwin(QStringLiteral("unloadScript"), {name});
        if (!reported)
            return {};
        QJsonArray mine;
        for (const QJsonValue &window : std::as_const(m_windows)) {
            if (window["pid"].toInteger() == pid)
                mine.append(window);
        }
        return mine;
    }

public Q_SLOTS:
    Q_SCRIPTABLE void report(const QString &windows)
    {
        m_windows = QJsonDocument::fromJson(windows.toUtf8()).array();
        ++m_reports;
    }

private:
    static void kwin(const QString &method, const QVariantList &args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                           QStringLiteral("org.kde.kwin.Scripting"), method);
        call.setArguments(args);
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

    QTemporaryDir m_dir;
    bool m_registered = false;
    int m_asked = 0;
    int m_reports = 0;
    QJsonArray m_windows;
};

// The frame of the panel with this caption that KWin has as a window of this `kind` ("dock", "notification"), out
// of the taskbar and window switcher and not focused; empty if there is none.
QRect placedPanel(const QJsonArray &windows, const QString &caption, const char *kind)
{
    for (const QJsonValue &window : windows) {
        if (window["caption"].toString() == caption && window[QLatin1String(kind)].toBool()
            && window["skipTaskbar"].toBool() && window["skipSwitcher"].toBool() && !window["active"].toBool())
            return QRect(window["x"].toInt(), window["y"].toInt(), window["width"].toInt(), window["height"].toInt());
    }
    return {};
}

} // namespace

void TestWayland::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_WAYLAND_SESSION"))
        QSKIP("needs the Wayland test session (scripts/lib/wayland-session)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void TestWayland::portalTakesTheTenShortcuts()
{
    LinuxPlatform platform;
    QCOMPARE(platform.backend(), DesktopSession::Backend::Wayland);
    QVERIFY(!platform.hasX11());
    auto *grabber = qobject_cast<PortalHotKeyGrabber *>(&platform.hotKeys());
    QVERIFY(grabber);

    HotKeys keys(platform.hotKeys());
    int toggles = 0;
    QList<int> runs;
    keys.registerAll({[&] { ++toggles; }, [&](int index) { runs.append(index); }});
    QTRY_COMPARE_WITH_TIMEOUT(grabber->state(), PortalHotKeyGrabber::State::Bound, 15000);

    // The desktop put each on the key Scrivlo asked for, and says so.
    QCOMPARE(grabber->triggers().size(), 10);
    QCOMPARE(grabber->triggers().value(HotKeys::sidebarId), QStringLiteral("Ctrl+Alt+Space"));
    QCOMPARE(grabber->triggers().value(2), QStringLiteral("Ctrl+Alt+2"));
    QCOMPARE(keysOf(QStringLiteral("hotkey-100")), QList<int>{combined(Qt::Key_Space)});
    for (int digit = 1; digit <= 9; ++digit)
        QCOMPARE(keysOf(PortalHotKeyGrabber::shortcutId(digit)), QList<int>{combined(Qt::Key(Qt::Key_0 + digit))});
    QCOMPARE(shortcutNames().size(), 10);

    // Pressed: the action runs, once the desktop's signal is handled.
    QVERIFY(press(QStringLiteral("hotkey-3")));
    QTRY_COMPARE(runs, QList<int>{2});
    QVERIFY(press(QStringLiteral("hotkey-100")));
    QTRY_COMPARE(toggles, 1);
    QVERIFY(press(QStringLiteral("hotkey-9")));
    QTRY_COMPARE(runs, (QList<int>{2, 8}));
}

void TestWayland::dataControlReadsAndSetsSelections_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("ours");
    QTest::newRow("clipboard, text") << false << "text/plain;charset=utf-8" << QByteArray("Grüße from wl-copy")
                                     << QByteArray("Scrivlo's answer");
    // Far more than a pipe holds: both ways wait on the pipe again and again.
    QByteArray large(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(23);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(generator.bounded(256));
    QTest::newRow("clipboard, 3 MiB image") << false << "image/png" << large << large.sliced(1024);
    QTest::newRow("primary, text") << true << "text/plain" << QByteArray("highlighted") << QByteArray("set back");
}

// The data-control client against wl-clipboard's own, a client of its own on the same seat: what one puts on a
// selection, the other reads byte for byte, with no window and no keyboard focus on either side.
void TestWayland::dataControlReadsAndSetsSelections()
{
    QFETCH(bool, primary);
    QFETCH(QString, type);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, ours);
    using Selection = WaylandDataControl::Selection;
    const Selection which = primary ? Selection::Primary : Selection::Clipboard;
    WaylandDataControl control;
    QVERIFY(QCoro::waitFor(control.ready()));
    if (primary && !control.hasPrimary()) {
        // KWin 5.27 announces the protocol's second version but never the primary selection (wl-paste --primary
        // says the same): nothing is read or set there.
        QCOMPARE(QCoro::waitFor(control.readText(which, std::chrono::seconds(1))), std::nullopt);
        QSKIP("this compositor offers no primary selection through data control");
    }
    const quint64 before = control.changeCount(which);

    QProcess copy;
    QStringList copyArguments{QStringLiteral("--type"), type};
    if (primary)
        copyArguments << QStringLiteral("--primary");
    copy.start(QStringLiteral("wl-copy"), copyArguments);
    copy.write(theirs);
    copy.closeWriteChannel();
    QVERIFY(copy.waitForFinished(10000));
    QTRY_VERIFY(control.changeCount(which) > before);
    QTRY_VERIFY(control.formats(which).contains(type));
    QCOMPARE(QCoro::waitFor(control.read(which, type, std::chrono::seconds(10))), std::optional<QByteArray>(theirs));
    QCOMPARE(QCoro::waitFor(control.read(which, QStringLiteral("application/x-not-offered"), std::chrono::seconds(1))),
             std::nullopt);

    ClipboardSnapshot content;
    content.formats.append({type, ours});
    QCoro::waitFor(control.set(which, content));
    QCOMPARE(control.formats(which), QStringList{type});
    QCOMPARE(control.fetches(which), 0);
    QProcess paste;
    QStringList pasteArguments{QStringLiteral("--no-newline"), QStringLiteral("--type"), type};
    if (primary)
        pasteArguments << QStringLiteral("--primary");
    paste.start(QStringLiteral("wl-paste"), pasteArguments);
    // wl-paste waits for the data: the event loop must run meanwhile to hand it over.
    QTRY_COMPARE_WITH_TIMEOUT(paste.state(), QProcess::NotRunning, 10000);
    QCOMPARE(paste.readAllStandardOutput(), ours);
    QCOMPARE(control.fetches(which), 1);
    // Cleared: nothing offered any more.
    QCoro::waitFor(control.set(which, ClipboardSnapshot()));
    QCOMPARE(control.formats(which), QStringList());
}

void TestWayland::activationReachesTheAgent()
{
    LoopbackServer model;
    model.on("POST", "/v1/chat/completions", ScriptedReply::chatAnswer("Polished."));
    AgentProcess agent(model.url("/v1"));
    QVERIFY(agent.isRunning());
    KWinWindows kwin;
    // The agent's own session with the portal: its shortcuts are back in KWin (the platform test's session
    // was closed with it).
    QCOMPARE(AgentProcess::status()["backend"].toString(), QStringLiteral("Wayland"));
    QTRY_COMPARE_WITH_TIMEOUT(shortcutNames().size(), 10, 15000);
    // KWin has the shortcuts a moment before the portal's answer reaches the agent: a press in between is
    // not the agent's yet, so the first one is repeated until it lands.
    const bool visible = AgentProcess::status()["sidebarVisible"].toBool();
    const auto toggled = [&] { return AgentProcess::status()["sidebarVisible"].toBool() != visible; };
    QVERIFY(
        QTest::qWaitFor([&] { return press(QStringLiteral("hotkey-100")) && QTest::qWaitFor(toggled, 1000); }, 15000));
    QVERIFY(press(QStringLiteral("hotkey-100")));
    QTRY_COMPARE(AgentProcess::status()["sidebarVisible"].toBool(), visible);

    // A native Wayland editor with a selection becomes the active application, and the clipboard holds the user's
    // own text (served by wl-copy, a client of its own): the same shortcut runs the second prompt on the editor's
    // selection, read through accessibility, pastes the answer over it through the portal's keyboard and the
    // compositor's data control, and puts the clipboard back. With the sidebar hidden the run shows the heads-up
    // message, a window of its own, which must not take the paste; with it shown, the result card.
    for (const bool sidebarShown : {false, true}) {
        const QByteArray round = sidebarShown ? "with the sidebar shown" : "with the sidebar hidden";
        QVERIFY2(toggleSidebarTo(sidebarShown), round.constData());
        const QString clipboard = QStringLiteral("the user's clipboard ") + QString::fromLatin1(round);
        QVERIFY(wlCopy(clipboard));
        QTRY_COMPARE(clipboardText(), clipboard);
        const QStringList typesBefore = clipboardTypes();
        const qsizetype runsBefore = model.requests("/v1/chat/completions").size();
        QProcess editor;
        startEditor(editor, QStringLiteral("teh Wayland words"));
        const auto stop = qScopeGuard([&editor] {
            editor.terminate();
            editor.waitForFinished(5000);
        });
        // The heads-up message's first showing (a new window, which the compositor would give the keyboard) comes
        // with this run: the press waits until the accessibility bus says the editor is active, and is repeated only
        // when the agent had not heard it yet.
        QVERIFY(QTest::qWaitFor([] { return debugSelection().startsWith("Back end"); }, 20000));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return press(PortalHotKeyGrabber::shortcutId(2))
                             && QTest::qWaitFor(
                                    [&] { return model.requests("/v1/chat/completions").size() > runsBefore; }, 2000);
                     },
                     20000),
                 qPrintable(round + ": " + AgentProcess::status()["notice"].toString()));
        QVERIFY(model.requests("/v1/chat/completions").last().body.contains("teh Wayland words"));
        QTRY_COMPARE_WITH_TIMEOUT(editorText(editor), QStringLiteral("Polished."), 10000);
        if (!sidebarShown) {
            // The heads-up message says "Done", as on X11: centred above the bottom edge, a notification, not
            // focused; and the edge tab is where the agent put it.
            QTRY_VERIFY(AgentProcess::status()["hudShown"].toBool());
            const QJsonArray windows = kwin.of(agent.pid());
            const QByteArray seen = QJsonDocument(windows).toJson();
            const QRect notice = placedPanel(windows, QStringLiteral("Scrivlo"), "notification");
            QVERIFY2(notice.isValid(), seen);
            QCOMPARE(notice.x() * 2 + notice.width(), kScreen.width());
            QCOMPARE(notice.bottom() + 1, kScreen.height() - HudController::bottomOffset);
            const QJsonObject tab
                = AgentProcess::status()["mouse"].toObject()["edgeTabs"].toArray().first().toObject();
            const QRect tabFrame(tab["x"].toInt(), tab["y"].toInt(), tab["width"].toInt(), tab["height"].toInt());
            QCOMPARE(tabFrame.right() + 1, kScreen.width());
            QVERIFY2(placedPanel(windows, QStringLiteral("Scrivlo edge tab"), "dock") == tabFrame, seen);
        }
        // The run ends once the clipboard is back.
        QTRY_COMPARE_WITH_TIMEOUT(AgentProcess::status()["outcome"].toObject()["output"].toString(),
                                  QStringLiteral("Polished."), 5000);
        const QJsonObject outcome = AgentProcess::status()["outcome"].toObject();
        QVERIFY2(outcome["replaced"].toBool(), QJsonDocument(outcome).toJson().constData());
        QVERIFY(outcome["fromSelection"].toBool());
        QCOMPARE(AgentProcess::status()["notice"].toString(), QString());
        QCOMPARE(model.requests("/v1/chat/completions").size(), runsBefore + 1);
        // Put back after the paste: the same text in the same types, now served by the agent.
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), clipboard, 5000);
        QCOMPARE(clipboardTypes(), typesBefore);
        // And the editor keeps the keyboard for what the user types next: no heads-up message took it.
        QCOMPARE(askEditor(editor, QStringLiteral("active")), QStringLiteral("1"));
        if (sidebarShown) {
            // The sidebar rests at the right edge.
            const QJsonArray windows = kwin.of(agent.pid());
            QVERIFY2(placedPanel(windows, QStringLiteral("Scrivlo"), "dock") == SidebarController::restingFrame(kScreen),
                     QJsonDocument(windows).toJson().constData());
        }
    }

    // The panels were shown and drawn in software, and KWin decorates windows itself: no GL driver was loaded
    // for them (Qt's Wayland plugin would load one only to ask whether it may draw decorations).
    QFile maps(QStringLiteral("/proc/%1/maps").arg(agent.pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libEGL_mesa", "/dri/", "libLLVM"})
        QVERIFY2(!mapped.contains(library), library);

    // A prompt's shortcut starts that prompt's run: past the permission (the selection is read through
    // accessibility on Wayland), to the selection, of which there is none with no application open.
    QVERIFY(press(PortalHotKeyGrabber::shortcutId(2)));
    QTRY_COMPARE(AgentProcess::status()["notice"].toString(),
                 QStringLiteral("Select some text in any app first, then pick a prompt."));
    QCOMPARE(model.requests("/v1/chat/completions").size(), 2);
}

// The sidebar takes the keyboard only while the user types into it; a prompt run then gives it back to the user's
// window (through KWin, as Wayland lets no program activate another's window) before pasting there.
void TestWayland::sidebarTakesTheKeyboardOnlyWhileTyping()
{
    LoopbackServer model;
    model.on("POST", "/v1/chat/completions", ScriptedReply::chatAnswer("Polished."));
    AgentProcess agent(model.url("/v1"));
    QVERIFY(agent.isRunning());
    KWinWindows kwin;
    const auto sidebarActive = [&] {
        const QJsonArray windows = kwin.of(agent.pid());
        return std::any_of(windows.begin(), windows.end(), [](const QJsonValue &window) {
            return window["caption"].toString() == u"Scrivlo" && window["dock"].toBool() && window["active"].toBool();
        });
    };
    QProcess editor;
    startEditor(editor, QStringLiteral("teh words"));
    const auto stop = qScopeGuard([&editor] {
        editor.terminate();
        editor.waitForFinished(5000);
    });
    QVERIFY(QTest::qWaitFor([] { return debugSelection().startsWith("Back end"); }, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(shortcutNames().size(), 10, 15000);
    QVERIFY(toggleSidebarTo(true));
    QCOMPARE(askEditor(editor, QStringLiteral("active")), QStringLiteral("1"));
    QVERIFY(!sidebarActive());

    QVERIFY(agent.drive({QStringLiteral("focus:Search prompts")}));
    QTRY_VERIFY(sidebarActive());
    QTRY_COMPARE(askEditor(editor, QStringLiteral("active")), QStringLiteral("0"));

    // The second prompt's shortcut, while the sidebar has the keyboard: the answer lands in the editor.
    QVERIFY(press(PortalHotKeyGrabber::shortcutId(2)));
    QTRY_COMPARE_WITH_TIMEOUT(editorText(editor), QStringLiteral("Polished."), 10000);
    QTRY_VERIFY(AgentProcess::status()["outcome"].toObject()["replaced"].toBool()); // once the clipboard is back
    QCOMPARE(askEditor(editor, QStringLiteral("active")), QStringLiteral("1"));
    QVERIFY(!sidebarActive());

    // Hidden and shown again (Qt makes a new surface for each showing): placed again, and the editor keeps the
    // keyboard.
    QVERIFY(toggleSidebarTo(false));
    QVERIFY(toggleSidebarTo(true));
    QTRY_COMPARE(placedPanel(kwin.of(agent.pid()), QStringLiteral("Scrivlo"), "dock"),
                 SidebarController::restingFrame(kScreen));
    QCOMPARE(askEditor(editor, QStringLiteral("active")), QStringLiteral("1"));
}

void TestWayland::debugSelectionNamesTheBackend()
{
    QProcess editor;
    startEditor(editor, QStringLiteral("Wayland words"));
    const auto stop = qScopeGuard([&editor] {
        editor.terminate();
        editor.waitForFinished(5000);
    });

    // Asked again until the editor is up and has said on the accessibility bus that its window is active.
    QByteArray output;
    QVERIFY(QTest::qWaitFor(
        [&output] {
            QProcess debug;
            debug.start(QStringLiteral(SCRIVLO_BINARY), {QStringLiteral("debug"), QStringLiteral("selection")});
            if (!debug.waitForFinished(20000))
                return false;
            output = debug.readAllStandardOutput();
            return debug.exitCode() == 0;
        },
        20000));
    const QStringList lines = QString::fromUtf8(output).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("Back end: Wayland (KDE)"));
    QCOMPARE(lines.value(1), QStringLiteral("  global shortcuts: yes, through the GlobalShortcuts portal"));
    QVERIFY(lines.value(2).startsWith(QStringLiteral("  typing into other apps: yes")));
    QCOMPARE(lines.value(3), QStringLiteral("  accessibility bus: on"));
    QCOMPARE(lines.value(4), QStringLiteral("  clipboard without focus: yes, through the compositor's data control"));
    QCOMPARE(lines.value(5), QStringLiteral("  panel placement: yes, through KDE's plasma shell"));
    // The active window, from the accessibility bus, and its selection read there.
    QCOMPARE(lines.value(6), QStringLiteral("Window: qteditor (pid %1)").arg(editor.processId()));
    QCOMPARE(lines.value(7), QStringLiteral("Accessibility: selected text \"Wayland words\" (13 characters)"));
}

void TestWayland::copyFallbackPutsTheClipboardBack()
{
    QVERIFY(wlCopy(QStringLiteral("the user's clipboard")));
    QTRY_COMPARE(clipboardText(), QStringLiteral("the user's clipboard"));
    const QStringList typesBefore = clipboardTypes();
    QProcess editor;
    startEditor(editor, QStringLiteral("Copied words"));
    const auto stop = qScopeGuard([&editor] {
        editor.terminate();
        editor.waitForFinished(5000);
    });
    QVERIFY(QTest::qWaitFor(
        [] {
            QProcess debug;
            debug.start(QStringLiteral(SCRIVLO_BINARY), {QStringLiteral("debug"), QStringLiteral("selection")});
            return debug.waitForFinished(20000) && debug.exitCode() == 0;
        },
        20000));

    // The copy chord through the portal's keyboard, the copy read and the clipboard put back through data control;
    // the command then serves the user's clipboard until another program takes it, as it would on X11.
    QProcess debug;
    debug.start(QStringLiteral(SCRIVLO_BINARY),
                {QStringLiteral("debug"), QStringLiteral("selection"), QStringLiteral("--copy")});
    QByteArray output;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     output += debug.readAllStandardOutput();
                     return output.contains("Keeping your clipboard") || debug.state() == QProcess::NotRunning;
                 },
                 20000),
             output.constData());
    output += debug.readAllStandardOutput();
    QVERIFY2(output.contains("Copy fallback: \"Copied words\" (12 characters) (the clipboard was put back)\n"),
             output.constData());
    QCOMPARE(clipboardText(), QStringLiteral("the user's clipboard"));
    QCOMPARE(clipboardTypes(), typesBefore);
    QVERIFY(wlCopy(QStringLiteral("a later copy")));
    QVERIFY(debug.waitForFinished(5000));
    QCOMPARE(debug.exitCode(), 0);
}

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
