#include "app/commandline.h"

#include "app/commands.h"
#include "app/debugcommand.h"
#include "app/desktopapp.h"
#include "app/services.h"
#include "app/toolcommand.h"
#include "core/config.h"
#include "core/log.h"
#include "desktop/singleinstance.h"
#include "platform/desktopsession.h"
#include "platform/linux/dbusapplication.h"
#include "platform/linux/waylandglobals.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QStringList>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Scrivlo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Scrivlo_UiPlugin)

namespace {

enum ExitStatus { Ok = 0, Failure = 1, Usage = 2 };

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Standard input for the commands: all of it, or for a secret typed at a terminal, one line without echo.
QString readInput(const QString &prompt, bool secret)
{
    if (secret && isatty(STDIN_FILENO)) {
        err() << prompt << Qt::flush;
        termios saved{};
        const bool canHide = tcgetattr(STDIN_FILENO, &saved) == 0;
        if (canHide) {
            termios hidden = saved;
            hidden.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
        }
        QTextStream in(stdin);
        const QString line = in.readLine();
        if (canHide)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err() << '\n' << Qt::flush;
        return line;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll());
}

int runCommand(int argc, char **argv, QStringList args)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Scrivlo"));
    Services services;
    int status = 1;
    auto task = Commands::run(services, {out(), err(), &readInput}, std::move(args));
    task.then([&](int result) {
        status = result;
        QCoreApplication::quit();
    });
    if (!task.isReady())
        QCoreApplication::exec();
    out().flush();
    err().flush();
    return status;
}

bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// A later launch that a desktop could make goes to the running agent over the session bus, as the desktop
// itself would send it; the rest (and every launch without a bus) goes over the agent's socket.
bool handOverOnBus(const QStringList &args)
{
    if (args.isEmpty() || args == QStringList{QStringLiteral("--show")})
        return DBusApplication::activate(Config::appId()) == DBusApplication::Sent::Done;
    if (args == QStringList{QStringLiteral("--tour")})
        return DBusApplication::activateAction(Config::appId(), QStringLiteral("tour"), {})
            == DBusApplication::Sent::Done;
    if (args.size() == 1 && (args.first() == u"--settings" || args.first().startsWith(u"--settings="))) {
        const QString tab = args.first().section(u'=', 1);
        return DBusApplication::activateAction(Config::appId(), QStringLiteral("settings"),
                                               tab.isEmpty() ? QVariant() : QVariant(tab))
            == DBusApplication::Sent::Done;
    }
    return false;
}

int runDesktop(int argc, char **argv, const QStringList &args)
{
    if (!hasGraphicalSession()) {
        err() << "scrivlo: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set). "
                 "Start Scrivlo from your desktop session.\n"
              << Qt::flush;
        return Failure;
    }
    // The back end follows the session (SCRIVLO_PLATFORM=x11 keeps a Wayland desktop on XWayland); Qt falls back
    // to X11 where its Wayland plugin is missing, and the back end then follows Qt.
    const DesktopSession::Backend backend = DesktopSession::fromEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM",
                backend == DesktopSession::Backend::Wayland ? QByteArrayLiteral("wayland;xcb")
                                                            : QByteArrayLiteral("xcb"));
    }
    if (backend == DesktopSession::Backend::Wayland) {
        using namespace std::chrono_literals;
        const QStringList globals = WaylandGlobals::announced(500ms);
        // To learn whether it may draw window decorations itself, Qt's Wayland plugin loads the GL stack at the
        // first window shown (with Mesa, 50 MiB more than the software-drawn panels need). Where the compositor
        // offers to decorate windows (KWin and the wlroots desktops do), it draws them and Qt's are not needed.
        if (globals.contains(QStringLiteral("zxdg_decoration_manager_v1"))
            && qEnvironmentVariableIsEmpty("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
            qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
        // Qt's Wayland windows report the screen's corner as their position, whatever they were given; where
        // the compositor takes panels' positions from Scrivlo (KDE's plasma shell), they must keep theirs.
        if (globals.contains(QStringLiteral("org_kde_plasma_shell")))
            qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
    }
    QApplication app(argc, argv);
    // Read when Qt's Wayland plugin loaded: the programs Scrivlo starts (a browser, the desktop's settings) keep
    // Qt's usual behaviour. (The decorations switch is read at the first window and stays.)
    qunsetenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS");
    QApplication::setApplicationName(QStringLiteral("Scrivlo"));
    QApplication::setApplicationVersion(Config::appVersion());
    QApplication::setDesktopFileName(Config::appId());
    // An agent: it lives in the tray and its panels come and go, so closing a window never quits it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The panels are a few flat shapes and some text: the software renderer draws them well and keeps the
    // agent small at rest (a GL stack would more than double its memory).
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    if (handOverOnBus(args))
        return Ok; // the running Scrivlo took it
    SingleInstance instance;
    if (const auto answer = instance.handOver(args)) {
        if (args.contains(QStringLiteral("--status")))
            out() << QJsonDocument(*answer).toJson(QJsonDocument::Indented) << Qt::flush;
        return Ok; // the running Scrivlo took it
    }
    if (args.contains(QStringLiteral("--status"))) {
        err() << "Scrivlo is not running.\n" << Qt::flush;
        return Failure;
    }
    Services services;
    DesktopApp desktop(services);
    if (!instance.listen([&desktop](const QStringList &arguments) { return desktop.handleLaunch(arguments); }))
        err() << "scrivlo: another copy may be starting; this one will not receive later launches.\n" << Qt::flush;
    Log::detach(desktop.launch(args.contains(QStringLiteral("--show"))), "The launch", lcApp());
    if (args.contains(QStringLiteral("--tour"))
        || std::any_of(args.begin(), args.end(), [](const QString &arg) { return arg.startsWith(u"--settings"); }))
        desktop.handleLaunch(args);
    return QApplication::exec();
}

// `scrivlo trigger N|sidebar|settings|tour`: what a desktop shortcut binds to where global key grabs are not
// possible. The running agent is asked over the session bus, or over its socket when there is no bus.
int runTrigger(int argc, char **argv, const QStringList &args)
{
    static const QHash<QString, QString> named{{QStringLiteral("sidebar"), QStringLiteral("toggle-sidebar")},
                                               {QStringLiteral("settings"), QStringLiteral("settings")},
                                               {QStringLiteral("tour"), QStringLiteral("tour")}};
    bool isNumber = false;
    const int position = args.size() == 1 ? args.first().toInt(&isNumber) : 0;
    if (args.size() != 1 || (!named.contains(args.first()) && (!isNumber || position < 1 || position > 99))) {
        err() << "scrivlo: trigger needs a prompt's position (1, 2, …), sidebar, settings or tour\n"
              << "Usage: scrivlo trigger N|sidebar|settings|tour\n"
              << Qt::flush;
        return Usage;
    }
    const QString action = isNumber ? QStringLiteral("run-prompt") : named.value(args.first());
    const QVariant parameter = isNumber ? QVariant(position) : QVariant();

    QCoreApplication app(argc, argv);
    QString error;
    switch (DBusApplication::activateAction(Config::appId(), action, parameter, &error)) {
    case DBusApplication::Sent::Done:
        return Ok;
    case DBusApplication::Sent::Refused:
        err() << "scrivlo: " << error << '\n' << Qt::flush;
        return Failure;
    case DBusApplication::Sent::NotRunning:
    case DBusApplication::Sent::NoBus:
        break;
    }
    QStringList handOver{QStringLiteral("--action"), action};
    if (isNumber)
        handOver << QString::number(position);
    const auto answer = SingleInstance().handOver(handOver);
    if (!answer) {
        err() << "Scrivlo is not running.\n" << Qt::flush;
        return Failure;
    }
    return answer->value(QStringLiteral("acted")).toBool() ? Ok : Failure;
}

} // namespace

namespace CommandLine {

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Anywhere on the line, for the agent and every command alike.
    if (args.removeAll(QStringLiteral("--verbose")) > 0)
        QLoggingCategory::setFilterRules(QStringLiteral("scrivlo.*.debug=true"));

    const bool desktopOptions = std::all_of(args.begin(), args.end(), [](const QString &arg) {
        return arg == u"--show" || arg == u"--status" || arg == u"--tour" || arg == u"--settings"
            || arg.startsWith(u"--settings=");
    });
    if (desktopOptions)
        return runDesktop(argc, argv, args);

    const QString &first = args.first();
    if (first == u"-h" || first == u"--help" || first == u"help") {
        out() << Commands::help() << Qt::flush;
        return Ok;
    }
    if (first == u"-v" || first == u"--version") {
        out() << "scrivlo " << Config::appVersion() << '\n' << Qt::flush;
        return Ok;
    }
    if (first == u"tool")
        return ToolCommand::run(argc, argv, args.mid(1));
    if (first == u"debug")
        return DebugCommand::run(argc, argv, args.mid(1));
    if (first == u"trigger")
        return runTrigger(argc, argv, args.mid(1));
    if (Commands::exists(first))
        return runCommand(argc, argv, args);
    err() << "scrivlo: unknown option or command \"" << first << "\"\n"
          << "Try \"scrivlo --help\" for the options and commands.\n"
          << Qt::flush;
    return Usage;
}

} // namespace CommandLine
