// The desktop agent as a user meets it: the time from Ctrl+Alt+2 to the answer pasted in a real GTK editor
// (through AT-SPI, and through the copy fallback with the editor off the accessibility bus), and the
// agent's resident memory at rest, and how long the sidebar takes from its hot key to the screen. Run by bench/agent
// inside a desktop session, with the environment pointing the agent at a signed-in account on a scrivlo-server whose
// model answers at once.
#include "benchsupport.h"
#include "desktop/singleinstance.h"
#include "platform/activewindowtracker.h"
#include "platform/linux/linuxplatform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <xcb/xcb.h>

using namespace BenchSupport;

namespace {

const QString kScrivlo = QStringLiteral(SCRIVLO_BINARY);

void keys(const QString &chord)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), chord});
}

// Milliseconds from the hot key to the editor's text changing, over `rounds` runs.
QList<double> hotKeyToPaste(ActiveWindowTracker &desktop, const SingleInstance &agent, bool accessible, int rounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("  Make this better. ");
    file.close();
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("GTK_USE_PORTAL"), QStringLiteral("0"));
    if (!accessible)
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1")); // off the bus: the copy path
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral("l3afpad"), {path});
    const auto editorActive
        = [&] { return desktop.activeWindow() && desktop.activeWindow()->pid == editor.processId(); };
    if (!QTest::qWaitFor(editorActive, 30000)) {
        std::fprintf(stderr, "agent-timing: l3afpad did not become the active window\n");
        return {};
    }
    // l3afpad marks a changed text with "*" in its title: the first change after selecting is the paste.
    const auto modified = [&] { return desktop.activeWindow() && desktop.activeWindow()->name.startsWith(u'*'); };
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        keys(QStringLiteral("ctrl+s"));
        if (!QTest::qWaitFor([&] { return !modified(); }, 5000))
            break;
        keys(QStringLiteral("ctrl+a"));
        QTest::qWait(150);
        QElapsedTimer clock;
        clock.start();
        keys(QStringLiteral("ctrl+alt+2"));
        while (!modified() && clock.elapsed() < 5000)
            QTest::qSleep(1); // no event loop needed: the title is read from the X server
        if (!modified()) {
            std::fprintf(stderr, "agent-timing: round %d: nothing pasted within 5 s\n", round + 1);
            break;
        }
        times.append(clock.nsecsElapsed() / 1e6);
        if (!QTest::qWaitFor([&] { return idle(agent); }, 10000))
            break;
    }
    editor.kill();
    editor.waitForFinished();
    return times;
}

// The sidebar panel as the X server sees it: mapped or not, and where its left edge is.
class SidebarProbe
{
public:
    SidebarProbe()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~SidebarProbe() { xcb_disconnect(m_connection); }

    // The visible Scrivlo window 340 pixels wide, found by name once it is shown.
    bool find()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Scrivlo$"});
        search.waitForFinished();
        for (const QByteArray &id : search.readAllStandardOutput().split('\n')) {
            const xcb_window_t window = id.trimmed().toUInt();
            if (window == 0)
                continue;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &free);
            if (geometry && geometry->width == 340) {
                m_window = window;
                m_restingX = x();
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] bool mapped() const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr),
            &free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    [[nodiscard]] int x() const
    {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
            xcb_translate_coordinates_reply(m_connection,
                                            xcb_translate_coordinates(m_connection, m_window, m_root, 0, 0), nullptr),
            &free);
        return at ? at->dst_x : -1;
    }
    [[nodiscard]] int restingX() const { return m_restingX; }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    int m_restingX = 0;
};

// Milliseconds from Ctrl+Alt+Space to the panel on the screen, and to the panel at rest after its slide.
std::pair<QList<double>, QList<double>> sidebarOpening(SidebarProbe &probe, int rounds)
{
    QList<double> onScreen;
    QList<double> atRest;
    for (int round = 0; round < rounds; ++round) {
        if (!QTest::qWaitFor([&] { return !probe.mapped(); }, 3000))
            break;
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        keys(QStringLiteral("ctrl+alt+space"));
        while (!probe.mapped() && clock.elapsed() < 3000)
            QTest::qSleep(1);
        onScreen.append(clock.nsecsElapsed() / 1e6);
        while (probe.x() != probe.restingX() && clock.elapsed() < 3000)
            QTest::qSleep(1);
        atRest.append(clock.nsecsElapsed() / 1e6);
        QTest::qWait(300);
        keys(QStringLiteral("ctrl+alt+space")); // hidden again
    }
    return {onScreen, atRest};
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    LinuxPlatform platform;
    ActiveWindowTracker &desktop = platform.windows();
    SingleInstance agent;
    const int rounds = 15;

    QProcess scrivlo;
    if (!startAfterFirstLaunch(scrivlo, kScrivlo, agent))
        return 1;
    QTest::qWait(3000);
    const double hiddenRss = residentMegabytes(scrivlo.processId());
    QProcess::execute(kScrivlo, {QStringLiteral("--show")});
    QTest::qWait(1500);
    keys(QStringLiteral("ctrl+alt+space"));
    QTest::qWait(1500);
    const double shownRss = residentMegabytes(scrivlo.processId());
    // The settings window on its heaviest tab, then closed as the user closes it (the window manager's
    // close request, as the title bar's button sends it): what it costs must go with it.
    QProcess::execute(kScrivlo, {QStringLiteral("--settings=stats")});
    QTest::qWait(2500);
    const double settingsRss = residentMegabytes(scrivlo.processId());
    QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-c"), QStringLiteral("Scrivlo Settings")});
    QTest::qWait(2500);
    const auto closed = agent.handOver({QStringLiteral("--status")});
    const bool settingsClosed = closed && !(*closed)[QStringLiteral("settingsOpen")].toBool();
    const double afterSettingsRss = residentMegabytes(scrivlo.processId());
    // Said at once, so that the figures stand even when a later part fails.
    std::printf("Resident memory at rest (goal under 60 MiB; CopyQ is reported at about 28 MiB, Flameshot 49 MB):\n");
    std::printf("  after start, sidebar never shown   %5.1f MiB\n", hiddenRss);
    std::printf("  after the sidebar was shown once   %5.1f MiB\n", shownRss);
    std::printf("  settings window open on Stats      %5.1f MiB\n", settingsRss);
    std::printf("  after it was closed%s   %5.1f MiB   (goal within 5 MiB of %.1f)\n",
                settingsClosed ? "             " : " (still open!)", afterSettingsRss, shownRss);
    std::fflush(stdout);

    SidebarProbe probe;
    keys(QStringLiteral("ctrl+alt+space"));
    QTest::qWait(800);
    if (!probe.find()) {
        std::fprintf(stderr, "agent-timing: the sidebar did not appear\n");
        return 1;
    }
    keys(QStringLiteral("ctrl+alt+space"));
    const auto [onScreen, atRest] = sidebarOpening(probe, rounds);

    const QList<double> viaAccessibility = hotKeyToPaste(desktop, agent, true, rounds);
    const QList<double> viaCopy = hotKeyToPaste(desktop, agent, false, rounds);
    scrivlo.terminate();
    scrivlo.waitForFinished();
    if (viaAccessibility.size() < rounds || viaCopy.size() < rounds) {
        std::fprintf(stderr, "agent-timing: runs failed (%lld and %lld of %d)\n", qint64(viaAccessibility.size()),
                     qint64(viaCopy.size()), rounds);
        return 1;
    }
    std::printf("Hot key to pasted answer (instant model, medians of %d, xdotool's own start included):\n", rounds);
    std::printf("  through AT-SPI       %6.1f ms   (fixed waits on this path: 60 ms settle)\n",
                median(viaAccessibility));
    std::printf("  through copy         %6.1f ms   (fixed waits: 60 ms settle before the copy and the paste each,\n"
                "                                  the clipboard polled every 25 ms)\n",
                median(viaCopy));
    std::printf("  goal                  250.0 ms\n");
    std::printf("Sidebar from Ctrl+Alt+Space (medians of %lld, xdotool's own start included):\n",
                qint64(onScreen.size()));
    std::printf("  on the screen        %6.1f ms   (goal under 50 ms)\n", median(onScreen));
    std::printf("  at rest after slide  %6.1f ms   (the slide itself is 220 ms)\n", median(atRest));
    return 0;
}
