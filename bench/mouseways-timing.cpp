// The selection button and the edge tab as a user meets them: the time from releasing the mouse after a drag
// over words in a real GTK editor to the button's window on the screen (the agent waits 180 ms first, on
// purpose), and the agent's CPU use while the mouse moves for 10 s. Run by bench/mouse-ways inside a desktop
// session, with the environment pointing the agent at a signed-in account.
#include "desktop/singleinstance.h"
#include "platform/linux/linuxplatform.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

const QString kScrivlo = QStringLiteral(SCRIVLO_BINARY);
constexpr double kWaitMs = 180;

struct Pointer
{
    xcb_connection_t *connection;
    xcb_window_t root;

    void move(QPoint to) const
    {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(to.x()), int16_t(to.y()),
                            0);
        xcb_flush(connection);
    }
    void button(bool down) const
    {
        xcb_test_fake_input(connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_flush(connection);
    }
};

// CPU seconds the process has used so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    // After the name: state is field 3, utime 14 and stime 15 of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The agent's state as `scrivlo --status` gives it.
QJsonObject status(const SingleInstance &agent)
{
    return agent.handOver({QStringLiteral("--status")}).value_or(QJsonObject());
}

bool buttonShown(const SingleInstance &agent)
{
    return status(agent)[QStringLiteral("mouse")]
        .toObject()[QStringLiteral("selectionButton")]
        .toObject()[QStringLiteral("visible")]
        .toBool();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    LinuxPlatform platform;
    if (!platform.hasX11()) {
        std::fprintf(stderr, "mouseways-timing: needs an X11 display\n");
        return 1;
    }
    // Windows appearing anywhere are announced to the root window's substructure listeners; heard on a
    // connection of our own, as Qt's reader takes every event of its own connection.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    const Pointer pointer{connection, root};

    QProcess agentProcess;
    agentProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    agentProcess.start(kScrivlo, {});
    SingleInstance agent;
    if (!QTest::qWaitFor([&] { return status(agent)[QStringLiteral("launched")].toBool(); }, 30000)) {
        std::fprintf(stderr, "mouseways-timing: the agent did not start\n");
        return 1;
    }
    QTest::qWait(4000); // past the tabs' introduction and the first launch's sidebar
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    QTest::qWait(500);
    if (status(agent)[QStringLiteral("sidebarVisible")].toBool())
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("Some words to select with the mouse, again and again.");
    file.close();
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("GTK_USE_PORTAL"), QStringLiteral("0"));
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral("l3afpad"), {file.fileName()});
    ActiveWindowTracker &windows = platform.windows();
    if (!QTest::qWaitFor([&] { return windows.activeWindow() && windows.activeWindow()->pid == editor.processId(); },
                         30000))
        return 1;
    QTest::qWait(500);
    std::optional<FocusedText> field;
    (void)QTest::qWaitFor(
        [&] {
            QCoro::Task<std::optional<FocusedText>> reading
                = platform.accessibility().focused(editor.processId(), std::chrono::milliseconds(1000));
            field = QCoro::waitFor(reading);
            return field && field->elementRect;
        },
        10000);
    if (!field || !field->elementRect)
        return 1;
    const QPoint start = field->elementRect->topLeft() + QPoint(3, 9);

    // Release to button: the map of the agent's override-redirect window, seen on the root window.
    QList<double> times;
    for (int round = 0; round < 10; ++round) {
        // A key hides the last button and ends the last selection (a click would make GTK take the next press
        // for the start of a drag of it).
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("End")});
        QTest::qWait(400);
        // Pressed and dragged as the tests do it (xdotool), released here, so that the clock starts with it.
        const auto xdotool = [](const QStringList &args) { QProcess::execute(QStringLiteral("xdotool"), args); };
        const auto at = [](QPoint point) {
            return QStringList{QString::number(point.x()), QString::number(point.y())};
        };
        xdotool(QStringList{QStringLiteral("mousemove")} + at(start));
        QTest::qWait(100);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 3; ++step) {
            QTest::qWait(100);
            xdotool(QStringList{QStringLiteral("mousemove")} + at(start + QPoint((40 + 10 * round) * step / 3, 0)));
        }
        QTest::qWait(100);
        while (xcb_generic_event_t *stale = xcb_poll_for_event(connection))
            std::free(stale);
        QElapsedTimer clock;
        pointer.button(false);
        clock.start();
        std::optional<double> shownAfter;
        while (!shownAfter && clock.elapsed() < 3000) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY
                    && reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect)
                    shownAfter = double(clock.nsecsElapsed()) / 1e6;
                std::free(event);
            }
            usleep(200);
        }
        if (shownAfter && buttonShown(agent))
            times.append(*shownAfter - kWaitMs);
        else
            std::fprintf(stderr, "mouseways-timing: no button in round %d\n", round + 1);
    }
    pointer.move(start + QPoint(0, 30));
    pointer.button(true);
    pointer.button(false);
    std::printf("selection button, release to shown after the %g ms wait: median %.1f ms, worst %.1f ms over %lld "
                "drags (goal: within 60 ms)\n",
                kWaitMs, median(times), times.isEmpty() ? 0.0 : *std::max_element(times.begin(), times.end()),
                qsizetype(times.size()));

    // CPU while the mouse circles over the editor for 10 s, a motion every 5 ms.
    const qint64 pid = agentProcess.processId();
    const double before = cpuSeconds(pid);
    QElapsedTimer moving;
    moving.start();
    int motions = 0;
    const QPoint centre = start + QPoint(200, 150);
    while (moving.elapsed() < 10000) {
        const double angle = motions * 0.05;
        pointer.move(centre + QPoint(int(120 * qCos(angle)), int(80 * qSin(angle))));
        ++motions;
        usleep(5000);
    }
    const double used = cpuSeconds(pid) - before;
    std::printf("agent CPU while the mouse moves: %.2f %% of one core over %.1f s (%d motions; goal: under 1 %%)\n",
                100.0 * used / (double(moving.elapsed()) / 1000.0), double(moving.elapsed()) / 1000.0, motions);

    editor.kill();
    editor.waitForFinished();
    agentProcess.terminate();
    agentProcess.waitForFinished(5000);
    xcb_disconnect(connection);
    return times.isEmpty() ? 1 : 0;
}
