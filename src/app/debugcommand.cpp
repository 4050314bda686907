#include "app/debugcommand.h"

#include "cloud/keychain.h"
#include "core/appsettings.h"
#include "desktop/textbridge.h"
#include "platform/accessibilityreader.h"
#include "platform/activewindowtracker.h"
#include "platform/desktopsession.h"
#include "platform/linux/linuxaccessibilitysetup.h"
#include "platform/linux/linuxplatform.h"
#include "platform/linux/portalkeyboard.h"
#include "platform/linux/waylanddatacontrol.h"
#include "platform/linux/waylandglobals.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>

namespace {

// A command's first question to an application's accessibility also connects to its bus and has the
// application build its tree: a busy GTK 4 application takes more than a second for that.
constexpr std::chrono::seconds kAccessibilityWait{3};

// Answers nothing, so that the copy fallback is tried on its own.
class NoAccessibility : public AccessibilityReader
{
public:
    [[nodiscard]] bool isTrusted() const override { return true; }
    [[nodiscard]] QCoro::Task<std::optional<FocusedText>> focused(qint64, std::chrono::milliseconds) override
    {
        co_return std::nullopt;
    }
    void requestTrust() override { }
};

// An X11 clipboard lives only as long as the program that owns it. Once the copy fallback has put the
// user's clipboard back, that program is this one: it keeps serving it until another program takes the
// clipboard (a clipboard manager at once, else the user's next copy), as xclip does.
QCoro::Task<> keepClipboard(QTextStream &out)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        co_return;
    out << "Keeping your clipboard until another program takes it (copy something, or press Ctrl+C to drop it).\n"
        << Qt::flush;
    while (clipboard->ownsClipboard())
        co_await qCoro(clipboard, &QClipboard::changed);
}

QString describe(const std::optional<QRect> &rect)
{
    if (!rect)
        return QStringLiteral("none");
    return QStringLiteral("%1,%2 %3×%4").arg(rect->x()).arg(rect->y()).arg(rect->width()).arg(rect->height());
}

QString quoted(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("nothing");
    QString shown = *text;
    shown.replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
    return u'"' + shown + QStringLiteral("\" (%1 characters)").arg(text->size());
}

QString yesNo(bool offered, const char *what)
{
    return (offered ? QStringLiteral("yes, ") : QStringLiteral("missing, ")) + QString::fromUtf8(what);
}

// Whether the compositor takes the panels' places from Scrivlo (KDE's plasma shell), as the agent finds out.
bool panelsPlaceable()
{
    using namespace std::chrono_literals;
    return WaylandGlobals::announced(500ms).contains(QStringLiteral("org_kde_plasma_shell"));
}

// What the Wayland back end can use on this desktop, and what accessibility (and with `tryCopy` the copy chord) tells
// of the active window.
QCoro::Task<int> inspectWayland(LinuxPlatform &platform, bool tryCopy, QTextStream &out)
{
    LinuxAccessibilitySetup setup;
    const DesktopSession::Capabilities offered = co_await setup.capabilities();
    WaylandDataControl &control = *platform.waylandDataControl();
    const bool dataControl = co_await control.ready();
    const bool placement = panelsPlaceable();
    out << "Back end: Wayland (" << qEnvironmentVariable("XDG_CURRENT_DESKTOP", QStringLiteral("unknown desktop"))
        << ")\n"
        << "  global shortcuts: "
        << yesNo(offered.globalShortcuts,
                 offered.globalShortcuts ? "through the GlobalShortcuts portal"
                                         : "bind scrivlo trigger 1 … 9 in the desktop's keyboard settings")
        << '\n'
        << "  typing into other apps: "
        << yesNo(offered.remoteDesktop,
                 offered.remoteDesktop ? "through the RemoteDesktop portal's keyboard (started on the first paste; "
                                         "the desktop may ask you once)"
                                       : "no RemoteDesktop portal: answers wait in the sidebar")
        << '\n'
        << "  accessibility bus: " << (offered.accessibilityBus ? "on" : "off") << '\n'
        << "  clipboard without focus: "
        << yesNo(dataControl,
                 dataControl ? "through the compositor's data control"
                             : "the compositor offers no data control (wlr-data-control): no copy "
                               "fallback, and answers wait in the sidebar")
        << '\n'
        << "  panel placement: "
        << yesNo(placement,
                 placement ? "through KDE's plasma shell"
                           : "the compositor places the panels: no edge tab, and the heads-up message "
                             "shows only problems")
        << '\n';
    // The accessibility bus names the active window once asked; an application that is not on it stays unknown.
    QTimer poll;
    for (int tries = 0; tries < 30 && !platform.windows().activeWindow(); ++tries) {
        poll.start(std::chrono::milliseconds(50));
        co_await poll;
    }
    const auto window = platform.windows().activeWindow();
    if (!window) {
        out << "Active window: unknown (no application on the accessibility bus says it is active)\n";
        co_return 1;
    }
    out << "Window: " << window->windowClass << " (pid " << window->pid << ")\n";
    const std::optional<FocusedText> focused
        = co_await platform.accessibility().focused(window->pid, kAccessibilityWait);
    if (!focused)
        out << "Accessibility: nothing focused found in this application within 3 s\n";
    else
        out << "Accessibility: selected text " << quoted(focused->selectedText) << '\n'
            << "  password field: " << (focused->secure ? "yes" : "no") << '\n';
    out << Qt::flush;
    if (!tryCopy) {
        out << "Copy fallback: not tried (it goes through your clipboard and the desktop's keyboard; --copy tries "
               "it)\n";
        co_return 0;
    }
    PortalKeyboard &keyboard = *platform.waylandKeyboard();
    const bool typing = co_await keyboard.prepare();
    if (!typing || !dataControl) {
        out << "Copy fallback: unavailable (" << (typing ? QStringLiteral("no data control") : keyboard.reason())
            << ")\n";
        co_return 0;
    }
    NoAccessibility silent;
    Keychain unusedSecrets;
    AppSettings settings(unusedSecrets);
    TextBridge copyOnly({platform.windows(), platform.input(), platform.modifiers(), platform.clipboard(), silent,
                         platform.screens(), platform.primary()},
                        settings);
    const auto copied = co_await copyOnly.captureSelection();
    out << "Copy fallback: " << quoted(copied) << " (the clipboard was put back)\n";
    // Like X11's, a Wayland clipboard lives as long as the program that offers it.
    if (!control.formats(WaylandDataControl::Selection::Clipboard).isEmpty()) {
        out << "Keeping your clipboard until another program takes it (copy something, or press Ctrl+C to drop "
               "it).\n"
            << Qt::flush;
        const quint64 ours = control.changeCount(WaylandDataControl::Selection::Clipboard);
        while (control.changeCount(WaylandDataControl::Selection::Clipboard) == ours)
            co_await qCoro(&control, &WaylandDataControl::changed);
    }
    co_return 0;
}

QCoro::Task<int> inspect(double delay, bool tryCopy, QTextStream &out)
{
    if (delay > 0) {
        QTimer timer;
        timer.start(std::chrono::milliseconds(qint64(delay * 1000)));
        co_await timer;
    }
    LinuxPlatform platform;
    if (platform.backend() == DesktopSession::Backend::Wayland)
        co_return co_await inspectWayland(platform, tryCopy, out);
    out << "Back end: X11 (hot keys grabbed on the root window, copy and paste by XTest, the active window from "
           "the window manager, selections through AT-SPI then the clipboard)\n";
    NoAccessibility silent;
    Keychain unusedSecrets;
    AppSettings settings(unusedSecrets);

    const auto window = platform.windows().activeWindow();
    if (!window) {
        out << "No active window.\n";
        co_return 1;
    }
    out << "Window: " << window->windowClass << " \"" << window->name << "\" (pid " << window->pid << ", window 0x"
        << QString::number(window->window, 16) << ")\n";
    TextBridge copyOnly({platform.windows(), platform.input(), platform.modifiers(), platform.clipboard(), silent,
                         platform.screens(), platform.primary()},
                        settings);
    out << "Copy and paste: ";
    switch (copyOnly.keysOf(*window)) {
    case TextBridge::Keys::Standard:
        out << "Ctrl+C and Ctrl+V\n";
        break;
    case TextBridge::Keys::Terminal:
        out << "terminal: Ctrl+Shift+C and Ctrl+Shift+V, no undo\n";
        break;
    case TextBridge::Keys::SelectionTerminal:
        out << "terminal: the highlighted text (PRIMARY) and Shift+Insert, no undo\n";
        break;
    }

    const std::optional<FocusedText> focused
        = co_await platform.accessibility().focused(window->pid, kAccessibilityWait);
    if (!focused) {
        out << "Accessibility: nothing focused found in this application within 3 s (it is not on the "
               "accessibility bus, which happens when the bus was off when it started, or it does not answer)\n";
    } else {
        out << "Accessibility: selected text "
            << (focused->embedsObjects ? QStringLiteral("holds embedded objects (U+FFFC) instead of their text; "
                                                        "the copy path reads it")
                                       : quoted(focused->selectedText))
            << '\n'
            << "  password field: " << (focused->secure ? "yes" : "no") << '\n'
            << "  selection: " << describe(focused->selectionRect)
            << ", focused object: " << describe(focused->elementRect) << ", window: " << describe(focused->windowRect)
            << '\n';
    }
    out << Qt::flush;

    if (copyOnly.keysOf(*window) == TextBridge::Keys::SelectionTerminal) {
        // Read, not copied: the clipboard is not involved.
        const auto highlighted = co_await copyOnly.captureSelection();
        out << "Highlighted text: " << quoted(highlighted) << '\n';
        co_return 0;
    }
    if (!tryCopy) {
        out << "Copy fallback: not tried (it goes through your clipboard; --copy tries it)\n";
        co_return 0;
    }
    const auto copied = co_await copyOnly.captureSelection();
    out << "Copy fallback: " << quoted(copied) << " (the clipboard was put back)\n";
    co_await keepClipboard(out);
    co_return 0;
}

} // namespace

namespace DebugCommand {

int run(int argc, char **argv, const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    double delay = 0;
    bool tryCopy = false;
    bool ok = args.value(0) == u"selection";
    for (int i = 1; ok && i < args.size(); ++i) {
        if (args[i] == u"--copy")
            tryCopy = true;
        else if (args[i] == u"--delay" && i + 1 < args.size())
            delay = args[++i].toDouble(&ok);
        else
            ok = false;
    }
    if (!ok || delay < 0) {
        err << "Usage: scrivlo debug selection [--delay SECONDS] [--copy]\n";
        return 2;
    }
    const DesktopSession::Backend backend = DesktopSession::fromEnvironment();
    if (qEnvironmentVariableIsEmpty(backend == DesktopSession::Backend::Wayland ? "WAYLAND_DISPLAY" : "DISPLAY")) {
        err << "scrivlo: debug selection needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set).\n";
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", DesktopSession::qtPlatform(backend));
    QGuiApplication app(argc, argv);
    int status = 1;
    auto task = inspect(delay, tryCopy, out);
    task.then([&status](int result) {
        status = result;
        QGuiApplication::quit();
    });
    if (!task.isReady())
        QGuiApplication::exec();
    return status;
}

} // namespace DebugCommand
