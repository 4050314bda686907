#include "app/commandline.h"

#include "core/config.h"

#include <QApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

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

void printHelp()
{
    out() << "Usage: scrivlo [OPTION]\n"
             "Reusable AI prompts for any text on your computer.\n"
             "\n"
             "Without arguments, Scrivlo starts in your desktop session.\n"
             "\n"
             "Options:\n"
             "  -h, --help     Show this help and exit\n"
             "  -v, --version  Show the version and exit\n"
          << Qt::flush;
}

bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int runDesktop(int argc, char **argv)
{
    if (!hasGraphicalSession()) {
        err() << "scrivlo: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set). "
                 "Start Scrivlo from your desktop session.\n"
              << Qt::flush;
        return Failure;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlo"));
    QApplication::setApplicationVersion(Config::appVersion());
    QApplication::setDesktopFileName(Config::appId());
    // An agent: it lives in the tray and its panels come and go, so closing a window never quits it.
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}

} // namespace

namespace CommandLine {

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (args.isEmpty())
        return runDesktop(argc, argv);

    const QString &first = args.first();
    if (first == u"-h" || first == u"--help" || first == u"help") {
        printHelp();
        return Ok;
    }
    if (first == u"-v" || first == u"--version") {
        out() << "scrivlo " << Config::appVersion() << '\n' << Qt::flush;
        return Ok;
    }
    err() << "scrivlo: unknown option or command \"" << first << "\"\n"
          << "Try \"scrivlo --help\" for the options and commands.\n"
          << Qt::flush;
    return Usage;
}

} // namespace CommandLine
