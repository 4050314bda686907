// The desktop agent on a Wayland desktop (a headless KWin with KDE's portal): the time from the desktop's
// activation of prompt 2's shortcut to the answer pasted in a native Wayland Qt editor (selection read through
// accessibility, pasted through the RemoteDesktop portal's keyboard and the compositor's data control), and the
// agent's resident memory at rest. Run by bench/agent-wayland inside scripts/lib/wayland-session, with the
// environment pointing the agent at a signed-in account on a scrivlo-server whose model answers at once.
#include "benchsupport.h"
#include "desktop/singleinstance.h"
#include "platform/activewindowtracker.h"
#include "platform/linux/linuxplatform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace BenchSupport;

namespace {

const QString kScrivlo = QStringLiteral(SCRIVLO_BINARY);

// What KWin does when the user presses the shortcut's keys (the portal's KDE back end keeps Scrivlo's shortcuts
// under the session token "scrivlo").
bool press(const QString &shortcut)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/scrivlo"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"));
    call << shortcut;
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

// Milliseconds from the shortcut's activation to the editor holding the answer, one editor per round (a paste
// leaves nothing selected).
QList<double> hotKeyToPaste(ActiveWindowTracker &desktop, const SingleInstance &agent, int rounds)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_EDITOR_REPORT"), QStringLiteral("1"));
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(QT_EDITOR), {QStringLiteral("--selected"), QStringLiteral("  Make this better. ")});
        const auto active = [&] { return desktop.activeWindow() && desktop.activeWindow()->pid == editor.processId(); };
        if (!QTest::qWaitFor(active, 30000)) {
            std::fprintf(stderr, "wayland-agent-timing: the editor did not become the active window\n");
            return times;
        }
        QTest::qWait(500); // the agent hears of it on the accessibility bus too
        editor.readAllStandardOutput();
        QElapsedTimer clock;
        clock.start();
        if (!press(QStringLiteral("hotkey-2")))
            return times;
        QByteArray seen;
        while (!seen.contains("An instant answer.") && clock.elapsed() < 5000) {
            editor.waitForReadyRead(5);
            seen += editor.readAllStandardOutput();
        }
        if (!seen.contains("An instant answer.")) {
            const auto status = agent.handOver({QStringLiteral("--status")});
            std::fprintf(stderr, "wayland-agent-timing: round %d: nothing pasted within 5 s (editor: %s; agent: %s)\n",
                         round + 1, seen.constData(),
                         status ? QJsonDocument(*status).toJson(QJsonDocument::Compact).constData() : "no answer");
            return times;
        }
        times.append(clock.nsecsElapsed() / 1e6);
        const bool ended = QTest::qWaitFor([&] { return idle(agent); }, 10000);
        editor.terminate();
        editor.waitForFinished();
        if (!ended)
            return times;
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    LinuxPlatform platform;
    SingleInstance agent;
    const int rounds = 15;

    QProcess scrivlo;
    if (!startAfterFirstLaunch(scrivlo, kScrivlo, agent))
        return 1;
    QTest::qWait(3000);
    const double hiddenRss = residentMegabytes(scrivlo.processId());
    QProcess::execute(kScrivlo, {QStringLiteral("--show")});
    QTest::qWait(1500);
    // Hidden with its shortcut, pressed again until the agent has the desktop's shortcuts.
    const auto sidebarVisible = [&agent] {
        const auto status = agent.handOver({QStringLiteral("--status")});
        return status && (*status)[QStringLiteral("sidebarVisible")].toBool();
    };
    if (!QTest::qWaitFor(
            [&] {
                return press(QStringLiteral("hotkey-100")) && QTest::qWaitFor([&] { return !sidebarVisible(); }, 1000);
            },
            15000)) {
        std::fprintf(stderr, "wayland-agent-timing: the sidebar's shortcut did not hide it\n");
        return 1;
    }
    QTest::qWait(1500);
    const double shownRss = residentMegabytes(scrivlo.processId());
    std::printf("Resident memory at rest on Wayland (goal under 60 MiB):\n");
    std::printf("  after start, sidebar never shown   %5.1f MiB\n", hiddenRss);
    std::printf("  after the sidebar was shown once   %5.1f MiB\n", shownRss);
    std::fflush(stdout);

    const QList<double> times = hotKeyToPaste(platform.windows(), agent, rounds);
    const double afterRuns = residentMegabytes(scrivlo.processId());
    scrivlo.terminate();
    scrivlo.waitForFinished();
    std::printf("  after %lld pasted runs              %5.1f MiB\n", qint64(times.size()), afterRuns);
    if (times.size() < rounds) {
        std::fprintf(stderr, "wayland-agent-timing: runs failed (%lld of %d)\n", qint64(times.size()), rounds);
        return 1;
    }
    std::printf("Hot key to pasted answer on Wayland (instant model, medians of %d; from KWin's activation over "
                "D-Bus; the first run starts the portal's keyboard):\n",
                rounds);
    std::printf("  through AT-SPI and the portal  %6.1f ms   (first run %.1f ms, slowest %.1f ms; goal 250 ms)\n",
                median(times), times.first(), *std::max_element(times.cbegin(), times.cend()));
    return 0;
}
