// Which path the text bridge takes in each application it is tried in, and how long it takes: the selection
// read (AT-SPI, the copy chord, or PRIMARY for the xterm family), then a paste of the answer and whether the
// application fetched it. Prints a Markdown table. Run inside a desktop session (bench/text-bridge-apps
// starts one); applications that are not installed are listed as such.
#include "core/appsettings.h"
#include "core/secretstore.h"
#include "desktop/textbridge.h"
#include "firefoxprofile.h"
#include "platform/linux/linuxplatform.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

struct Target
{
    QString name; // as the table shows it
    QString program;
    QStringList arguments;
    QStringList select; // xdotool arguments that select the text
    QString expected; // the selection's text
    int settleMs = 1500; // from its window being active to its text drawn and on the accessibility bus
};

class NullSecrets : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> get(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> set(std::optional<QString>, QString) override { co_return true; }
};

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString pasteName(TextBridge::Paste paste)
{
    switch (paste) {
    case TextBridge::Paste::NotSent:
        return QStringLiteral("not sent");
    case TextBridge::Paste::Taken:
        return QStringLiteral("fetched");
    case TextBridge::Paste::Ignored:
        return QStringLiteral("not fetched");
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile notes(file);
    if (!notes.open(QIODevice::WriteOnly))
        return 1;
    notes.write("The quick brown fox");
    notes.close();

    const QStringList selectAll{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")};
    const QStringList tripleClick{QStringLiteral("click"),   QStringLiteral("--repeat"), QStringLiteral("3"),
                                  QStringLiteral("--delay"), QStringLiteral("80"),       QStringLiteral("1")};
    const QString shell = QStringLiteral("printf 'The quick brown fox\\n'; exec cat >/dev/null");
    QList<Target> targets{
        {QStringLiteral("l3afpad (GTK 3)"),
         QStringLiteral("l3afpad"),
         {file},
         selectAll,
         QStringLiteral("The quick brown fox")},
        {QStringLiteral("GNOME Text Editor (GTK 4)"),
         QStringLiteral("gnome-text-editor"),
         {QStringLiteral("--standalone"), file},
         selectAll,
         QStringLiteral("The quick brown fox")},
        {QStringLiteral("xterm"),
         QStringLiteral("xterm"),
         {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), shell},
         tripleClick,
         QStringLiteral("The quick brown fox\n")},
        {QStringLiteral("st"),
         QStringLiteral("stterm"),
         {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), shell},
         tripleClick,
         QStringLiteral("The quick brown fox\n")},
    };
    // A rich-text field with a link, as web mail has it, on a data: page. Firefox gets a proxy on loopback that
    // answers nothing, so that it reaches no network.
    QTcpServer nowhere;
    nowhere.listen(QHostAddress::LocalHost);
    const QString profile = dir.filePath(QStringLiteral("firefox"));
    const bool profileReady = QDir().mkpath(profile)
        && FirefoxProfile::write(profile, nowhere.serverPort(),
                                 {R"("security.data_uri.block_toplevel_data_uri_navigations", false)"});
    const QString page = QStringLiteral("data:text/html,<div contenteditable id=f>The quick <a href=%23>brown</a> "
                                        "fox</div><script>f.focus()</script>");
    if (profileReady)
        targets.append({QStringLiteral("Firefox ESR rich-text field with a link"), QStringLiteral("firefox-esr"),
                        FirefoxProfile::arguments(profile, page), selectAll, QStringLiteral("The quick brown fox"),
                        6000});
#ifdef QT_EDITOR
    targets.append({QStringLiteral("Qt editor of the tests (QPlainTextEdit)"),
                    QStringLiteral(QT_EDITOR),
                    {QStringLiteral("The quick brown fox")},
                    selectAll,
                    QStringLiteral("The quick brown fox")});
    targets.append({QStringLiteral("Qt rich-text field with an image (stands in for Chromium)"),
                    QStringLiteral(QT_EDITOR),
                    {QStringLiteral("--rich"), QStringLiteral("The quick @ fox"), QStringLiteral("brown")},
                    selectAll,
                    QStringLiteral("The quick brown fox")});
    targets.append({QStringLiteral("Qt editor that ignores the paste key (stands in for Writer's stale paste)"),
                    QStringLiteral(QT_EDITOR),
                    {QStringLiteral("--ignore-paste"), QStringLiteral("The quick brown fox")},
                    selectAll,
                    QStringLiteral("The quick brown fox")});
#endif

    LinuxPlatform platform;
    NullSecrets secrets;
    AppSettings settings(secrets, dir.filePath(QStringLiteral("Scrivlo.conf")));
    // Replace runs from the answer to the user's clipboard put back, 700 ms after a fetched paste.
    std::printf("| Application | Selection read through | Read | Paste | Replace |\n|---|---|---|---|---|\n");
    for (const Target &target : targets) {
        if (QStandardPaths::findExecutable(target.program).isEmpty() && !QFile::exists(target.program)) {
            std::printf("| %s | not installed | | | |\n", qPrintable(target.name));
            continue;
        }
        QProcess process;
        QProcessEnvironment env = target.program == u"firefox-esr" ? FirefoxProfile::environment()
                                                                   : QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        env.insert(QStringLiteral("GTK_USE_PORTAL"), QStringLiteral("0"));
        env.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(target.program, target.arguments);
        QElapsedTimer started;
        started.start();
        while (!(platform.windows().activeWindow() && platform.windows().activeWindow()->pid == process.processId())
               && started.elapsed() < 30000)
            pause(50);
        pause(target.settleMs);
        TextBridge bridge({platform.windows(), platform.input(), platform.modifiers(), platform.clipboard(),
                           platform.accessibility(), platform.screens(), platform.primary()},
                          settings);
        QStringList select = target.select;
        if (select.first() == u"click")
            select = QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"),
                                 QString::number(platform.windows().activeWindow()->window), QStringLiteral("8"),
                                 QStringLiteral("8")}
                + select;
        QProcess::execute(QStringLiteral("xdotool"), select);
        pause(300);

        const quint64 changes = platform.clipboard().changeCount();
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> captured = QCoro::waitFor(bridge.captureSelection());
        const double readMs = clock.nsecsElapsed() / 1e6;
        QString path;
        if (!captured)
            path = QStringLiteral("nothing read");
        else if (bridge.keysOf(*bridge.lastApp()) == TextBridge::Keys::SelectionTerminal)
            path = QStringLiteral("PRIMARY");
        else if (platform.clipboard().changeCount() != changes)
            path = QStringLiteral("copy chord");
        else
            path = QStringLiteral("AT-SPI");
        if (captured && *captured != target.expected) {
            QString shown = *captured; // the benchmark's own text, never the user's
            shown.replace(u'\n', QStringLiteral("\\n"));
            path += QStringLiteral(" (read \"%1\")").arg(shown);
        }

        settings.setRestoreClipboard(true);
        clock.restart();
        const TextBridge::Paste pasted = QCoro::waitFor(bridge.replaceSelection(QStringLiteral("Answer")));
        const double replaceMs = clock.nsecsElapsed() / 1e6;
        std::printf("| %s | %s | %.0f ms | %s | %.0f ms |\n", qPrintable(target.name), qPrintable(path), readMs,
                    qPrintable(pasteName(pasted)), replaceMs);
        std::fflush(stdout);
        process.kill();
        process.waitForFinished();
        pause(300);
    }
    return 0;
}
