#include "app/debugcommand.h"

#include "cloud/keychain.h"
#include "core/appsettings.h"
#include "desktop/textbridge.h"
#include "platform/fake/fakedesktop.h"
#include "platform/linux/atspireader.h"
#include "platform/linux/x11desktop.h"
#include "platform/qtclipboard.h"
#include "platform/qtscreens.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>

namespace {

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

QCoro::Task<int> inspect(double delay, QTextStream &out)
{
    if (delay > 0) {
        QTimer timer;
        timer.start(std::chrono::milliseconds(qint64(delay * 1000)));
        co_await timer;
    }
    X11Desktop desktop;
    AtspiReader accessibility;
    QtClipboard clipboard;
    QtScreens screens;
    FakeAccessibility silent; // answers nothing, so that the copy fallback is tried on its own
    Keychain unusedSecrets;
    AppSettings settings(unusedSecrets);

    const auto window = desktop.activeWindow();
    if (!window) {
        out << "No active window.\n";
        co_return 1;
    }
    out << "Window: " << window->windowClass << " \"" << window->name << "\" (pid " << window->pid << ", window 0x"
        << QString::number(window->window, 16) << ")\n";
    TextBridge copyOnly({desktop, desktop, desktop, clipboard, silent, screens, desktop}, settings);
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

    const auto focused = accessibility.focused(window->pid, std::chrono::milliseconds(1000));
    if (!focused) {
        out << "Accessibility: no answer (is the accessibility bus on, and was the application started after?)\n";
    } else {
        out << "Accessibility: selected text " << quoted(focused->selectedText) << '\n'
            << "  password field: " << (focused->secure ? "yes" : "no") << '\n'
            << "  selection: " << describe(focused->selectionRect)
            << ", focused object: " << describe(focused->elementRect) << ", window: " << describe(focused->windowRect)
            << '\n';
    }
    out << Qt::flush;

    const auto copied = co_await copyOnly.captureSelection();
    // X11 keeps a clipboard only while its owner runs: what this short-lived command puts back lasts as
    // long as a clipboard manager takes it over.
    if (copyOnly.keysOf(*window) == TextBridge::Keys::SelectionTerminal)
        out << "Highlighted text: " << quoted(copied) << '\n';
    else
        out << "Copy fallback: " << quoted(copied) << " (the clipboard was put back)\n";
    co_return 0;
}

} // namespace

namespace DebugCommand {

int run(int argc, char **argv, const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    double delay = 0;
    bool ok = args.value(0) == u"selection";
    if (ok && args.size() == 3 && args[1] == u"--delay")
        delay = args[2].toDouble(&ok);
    else if (args.size() != 1)
        ok = false;
    if (!ok || delay < 0) {
        err << "Usage: scrivlo debug selection [--delay SECONDS]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        err << "scrivlo: debug selection needs an X11 desktop session (DISPLAY is not set).\n";
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    int status = 1;
    auto task = inspect(delay, out);
    task.then([&status](int result) {
        status = result;
        QGuiApplication::quit();
    });
    if (!task.isReady())
        QGuiApplication::exec();
    return status;
}

} // namespace DebugCommand
