#include "platform/linux/waylandglobals.h"

#include <poll.h>
#include <wayland-client.h>

namespace {

struct Answer
{
    QStringList interfaces;
    bool complete = false;
};

constexpr wl_registry_listener kRegistryListener{
    [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
        static_cast<Answer *>(data)->interfaces.append(QString::fromLatin1(interface));
    },
    [](void *, wl_registry *, uint32_t) {},
};

// The compositor answers a sync after every global it announced before it.
constexpr wl_callback_listener kSyncListener{
    [](void *data, wl_callback *, uint32_t) { static_cast<Answer *>(data)->complete = true; },
};

} // namespace

QStringList WaylandGlobals::announced(std::chrono::milliseconds timeout)
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return {};
    Answer answer;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &answer);
    wl_callback *sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &kSyncListener, &answer);

    // wl_display_roundtrip() would wait for ever on a compositor that does not answer.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!answer.complete) {
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                break;
            continue;
        }
        wl_display_flush(display);
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        if (left.count() <= 0 || poll(&socket, 1, int(left.count())) <= 0) {
            wl_display_cancel_read(display);
            break;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            break;
    }
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answer.complete ? answer.interfaces : QStringList{};
}
