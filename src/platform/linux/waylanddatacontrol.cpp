#include "platform/linux/waylanddatacontrol.h"

#include "core/log.h"
#include "platform/log.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

using namespace std::chrono_literals;

namespace {

constexpr auto kHandshake = 2s;
constexpr auto kSetTimeout = 1s;
// How long an application that asked for Scrivlo's data may take to read it.
constexpr auto kWriteTimeout = 5s;
// Larger data is not taken: a broken or hostile owner could otherwise fill the memory.
constexpr qsizetype kLargest = 256 * 1024 * 1024;

std::chrono::milliseconds left(const QDeadlineTimer &deadline)
{
    return std::max(1ms, std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
}

// One end of a pipe, watched by the event loop: `ready` comes each time it can be read or written.
class PipeWatch : public QObject
{
    Q_OBJECT

public:
    PipeWatch(int fd, QSocketNotifier::Type type)
        : m_notifier(fd, type)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &PipeWatch::ready);
    }

Q_SIGNALS:
    void ready();

private:
    QSocketNotifier m_notifier;
};

// Reads the pipe to its end; nothing when the writer is too slow or sends too much.
QCoro::Task<std::optional<QByteArray>> readPipe(int fd, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    PipeWatch watch(fd, QSocketNotifier::Read);
    QByteArray data;
    std::optional<QByteArray> result;
    for (;;) {
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            data.append(buffer, got);
            if (data.size() > kLargest)
                break;
            continue;
        }
        if (got == 0) {
            result = data;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || deadline.hasExpired())
            break;
        co_await qCoro(&watch, &PipeWatch::ready, left(deadline));
    }
    ::close(fd);
    co_return result;
}

// Writes the data into a reader's pipe and closes it, however slowly the reader takes it.
QCoro::Task<> writePipe(int fd, QByteArray data)
{
    const QDeadlineTimer deadline(kWriteTimeout);
    PipeWatch watch(fd, QSocketNotifier::Write);
    qsizetype written = 0;
    while (written < data.size()) {
        // A reader that went away must not end Scrivlo with SIGPIPE.
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        const ssize_t put = ::write(fd, data.constData() + written, size_t(data.size() - written));
        sigaction(SIGPIPE, &previous, nullptr);
        if (put > 0) {
            written += put;
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0 || errno != EAGAIN || deadline.hasExpired())
            break;
        co_await qCoro(&watch, &PipeWatch::ready, left(deadline));
    }
    ::close(fd);
}

} // namespace

// The protocol's C listeners, handing each event to the object.
struct WaylandDataControlListeners
{
    static WaylandDataControl *self(void *data) { return static_cast<WaylandDataControl *>(data); }

    static constexpr wl_registry_listener registry{
        [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
            self(data)->onGlobal(registry, name, interface, version);
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    static constexpr wl_callback_listener sync{
        [](void *data, wl_callback *callback, uint32_t) { self(data)->onSyncDone(callback); },
    };
    static constexpr zwlr_data_control_device_v1_listener device{
        [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
            self(data)->onDataOffer(offer);
        },
        [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
            self(data)->onSelection(WaylandDataControl::Selection::Clipboard, offer);
        },
        [](void *data, zwlr_data_control_device_v1 *) { self(data)->onFinished(); },
        [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
            self(data)->onSelection(WaylandDataControl::Selection::Primary, offer);
        },
    };
    static constexpr zwlr_data_control_offer_v1_listener offer{
        [](void *data, zwlr_data_control_offer_v1 *offer, const char *mimeType) {
            self(data)->onOfferType(offer, mimeType);
        },
    };
    static constexpr zwlr_data_control_source_v1_listener source{
        [](void *data, zwlr_data_control_source_v1 *source, const char *mimeType, int32_t fd) {
            self(data)->onSend(source, mimeType, fd);
        },
        [](void *data, zwlr_data_control_source_v1 *source) { self(data)->onCancelled(source); },
    };
};

WaylandDataControl::WaylandDataControl(QObject *parent)
    : QObject(parent)
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        qCInfo(lcPlatform) << "No Wayland compositor to reach for the clipboard";
        m_started = true;
        return;
    }
    m_readable = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &WaylandDataControl::dispatch);
    m_writable = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Write, this);
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &WaylandDataControl::flush);
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &WaylandDataControlListeners::registry, this);
    Log::detach([](WaylandDataControl *self) -> QCoro::Task<> { co_await self->start(); }(this),
                "Reaching the Wayland clipboard", lcPlatform());
}

WaylandDataControl::~WaylandDataControl()
{
    if (!m_display)
        return;
    for (auto it = m_sources.cbegin(); it != m_sources.cend(); ++it)
        zwlr_data_control_source_v1_destroy(it.key());
    for (auto it = m_offers.cbegin(); it != m_offers.cend(); ++it)
        zwlr_data_control_offer_v1_destroy(it.key());
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    if (m_manager)
        zwlr_data_control_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

QCoro::Task<bool> WaylandDataControl::start()
{
    // The globals come in answer to the registry request; the selections once the device exists.
    const bool listed = co_await roundTrip(kHandshake);
    if (listed && m_manager && m_seat) {
        m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_seat);
        zwlr_data_control_device_v1_add_listener(m_device, &WaylandDataControlListeners::device, this);
        co_await roundTrip(kHandshake);
    } else if (listed) {
        qCInfo(lcPlatform) << "The compositor offers no data control: the clipboard is read only while a window of "
                              "Scrivlo's has the keyboard";
    }
    m_started = true;
    Q_EMIT readyChanged();
    co_return isAvailable();
}

QCoro::Task<bool> WaylandDataControl::ready()
{
    if (!m_started)
        co_await qCoro(this, &WaylandDataControl::readyChanged, kHandshake * 2);
    co_return isAvailable();
}

bool WaylandDataControl::hasPrimary() const
{
    // A compositor that serves the primary selection says what it holds as soon as the device exists; one that
    // announces the protocol's second version without it (KWin 5.27) never does.
    return m_device && m_managerVersion >= ZWLR_DATA_CONTROL_DEVICE_V1_PRIMARY_SELECTION_SINCE_VERSION
        && m_primaryAnnounced;
}

QStringList WaylandDataControl::formats(Selection which) const
{
    return m_offers.value(m_current[index(which)]);
}

QStringList WaylandDataControl::textFormats()
{
    return {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING"),
            QStringLiteral("STRING"), QStringLiteral("TEXT")};
}

ClipboardSnapshot WaylandDataControl::textContent(const QString &text)
{
    ClipboardSnapshot content;
    const QByteArray bytes = text.toUtf8();
    for (const QString &format : textFormats())
        content.formats.append({format, bytes});
    return content;
}

QCoro::Task<std::optional<QByteArray>> WaylandDataControl::read(Selection which, QString mimeType,
                                                                std::chrono::milliseconds timeout)
{
    zwlr_data_control_offer_v1 *offer = m_current[index(which)];
    if (!offer || m_broken || !m_offers.value(offer).contains(mimeType))
        co_return std::nullopt;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        co_return std::nullopt;
    zwlr_data_control_offer_v1_receive(offer, mimeType.toUtf8().constData(), fds[1]);
    flush();
    ::close(fds[1]); // the compositor has its own copy now
    co_return co_await readPipe(fds[0], timeout);
}

QCoro::Task<std::optional<QString>> WaylandDataControl::readText(Selection which, std::chrono::milliseconds timeout)
{
    const QStringList offered = formats(which);
    const QPointer<WaylandDataControl> alive(this); // a slow owner may answer after Scrivlo began to exit
    for (const QString &format : textFormats()) {
        if (!offered.contains(format) || !alive)
            continue;
        // Made before it is awaited: GCC 12 destroys the arguments of a coroutine called inside co_await twice.
        QCoro::Task<std::optional<QByteArray>> reading = read(which, format, timeout);
        const std::optional<QByteArray> bytes = co_await reading;
        if (bytes)
            co_return QString::fromUtf8(*bytes);
    }
    co_return std::nullopt;
}

QCoro::Task<ClipboardSnapshot> WaylandDataControl::snapshot(Selection which, std::chrono::milliseconds timeout)
{
    // Every read asked for at once: the owner answers them one after another, the pipes fill meanwhile.
    const QStringList types = formats(which);
    std::vector<QCoro::Task<std::optional<QByteArray>>> reads;
    reads.reserve(size_t(types.size()));
    for (const QString &type : types)
        reads.push_back(read(which, type, timeout));
    ClipboardSnapshot snapshot;
    for (qsizetype i = 0; i < types.size(); ++i) {
        const std::optional<QByteArray> bytes = co_await std::move(reads[size_t(i)]);
        if (bytes)
            snapshot.formats.append({types[i], *bytes});
    }
    co_return snapshot;
}

QCoro::Task<> WaylandDataControl::set(Selection which, ClipboardSnapshot content)
{
    const bool available = co_await ready();
    if (!available || m_broken)
        co_return;
    if (which == Selection::Primary && !hasPrimary())
        co_return;
    zwlr_data_control_source_v1 *source = nullptr;
    if (!content.formats.isEmpty()) {
        source = zwlr_data_control_manager_v1_create_data_source(m_manager);
        zwlr_data_control_source_v1_add_listener(source, &WaylandDataControlListeners::source, this);
        Source kept{which, {}};
        for (const auto &[format, bytes] : std::as_const(content.formats)) {
            if (kept.formats.contains(format))
                continue;
            kept.formats.insert(format, bytes);
            zwlr_data_control_source_v1_offer(source, format.toUtf8().constData());
        }
        m_sources.insert(source, kept);
    }
    if (which == Selection::Clipboard)
        zwlr_data_control_device_v1_set_selection(m_device, source);
    else
        zwlr_data_control_device_v1_set_primary_selection(m_device, source);
    m_fetches[index(which)] = 0;
    // The compositor announces the new selection before it answers the round trip.
    co_await roundTrip(kSetTimeout);
}

QCoro::Task<bool> WaylandDataControl::roundTrip(std::chrono::milliseconds timeout)
{
    if (!m_display || m_broken)
        co_return false;
    const quint32 serial = ++m_nextSync;
    wl_callback *callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &WaylandDataControlListeners::sync, this);
    m_pendingSyncs.insert(callback, serial);
    flush();
    const QDeadlineTimer deadline(timeout);
    while (m_lastSynced < serial && !m_broken && !deadline.hasExpired())
        co_await qCoro(this, &WaylandDataControl::synced, left(deadline));
    co_return m_lastSynced >= serial;
}

void WaylandDataControl::dispatch()
{
    if (m_broken)
        return;
    // Read without blocking (the socket is readable), then handle whatever is queued.
    if (wl_display_prepare_read(m_display) == 0 && wl_display_read_events(m_display) != 0)
        return fail();
    if (wl_display_dispatch_pending(m_display) < 0)
        return fail();
    flush();
}

void WaylandDataControl::flush()
{
    if (!m_display || m_broken)
        return;
    // A full socket takes the rest once it can.
    const int sent = wl_display_flush(m_display);
    if (sent < 0 && errno != EAGAIN)
        return fail();
    m_writable->setEnabled(sent < 0);
}

void WaylandDataControl::fail()
{
    if (m_broken)
        return;
    m_broken = true;
    qCWarning(lcPlatform) << "The Wayland clipboard connection broke:" << wl_display_get_error(m_display);
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    Q_EMIT synced(0); // waits end
}

void WaylandDataControl::onGlobal(wl_registry *registry, quint32 name, const char *interface, quint32 version)
{
    const QByteArray kind(interface);
    if (kind == wl_seat_interface.name && !m_seat) {
        m_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (kind == zwlr_data_control_manager_v1_interface.name && !m_manager) {
        m_managerVersion = std::min<quint32>(version, 2);
        m_manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, m_managerVersion));
    }
}

void WaylandDataControl::onDataOffer(zwlr_data_control_offer_v1 *offer)
{
    m_offers.insert(offer, {});
    zwlr_data_control_offer_v1_add_listener(offer, &WaylandDataControlListeners::offer, this);
}

void WaylandDataControl::onOfferType(zwlr_data_control_offer_v1 *offer, const char *mimeType)
{
    const auto it = m_offers.find(offer);
    if (it != m_offers.end())
        it->append(QString::fromUtf8(mimeType));
}

void WaylandDataControl::forget(zwlr_data_control_offer_v1 *offer)
{
    if (!offer || offer == m_current[0] || offer == m_current[1])
        return;
    if (m_offers.remove(offer))
        zwlr_data_control_offer_v1_destroy(offer);
}

void WaylandDataControl::onSelection(Selection which, zwlr_data_control_offer_v1 *offer)
{
    if (which == Selection::Primary)
        m_primaryAnnounced = true;
    zwlr_data_control_offer_v1 *previous = m_current[index(which)];
    m_current[index(which)] = offer;
    forget(previous);
    ++m_changes[index(which)];
    Q_EMIT changed(which);
}

void WaylandDataControl::onFinished()
{
    // The seat is gone: nothing more can be read or set.
    qCInfo(lcPlatform) << "The compositor ended Scrivlo's clipboard device";
    m_current[0] = m_current[1] = nullptr;
    for (auto it = m_offers.cbegin(); it != m_offers.cend(); ++it)
        zwlr_data_control_offer_v1_destroy(it.key());
    m_offers.clear();
    zwlr_data_control_device_v1_destroy(m_device);
    m_device = nullptr;
}

void WaylandDataControl::onSend(zwlr_data_control_source_v1 *source, const char *mimeType, int fd)
{
    const auto it = m_sources.constFind(source);
    if (it == m_sources.cend()) {
        ::close(fd);
        return;
    }
    ++m_fetches[index(it->selection)];
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    Log::detach(writePipe(fd, it->formats.value(QString::fromUtf8(mimeType))), "Handing over the clipboard",
                lcPlatform());
}

void WaylandDataControl::onCancelled(zwlr_data_control_source_v1 *source)
{
    // Another application owns the selection now.
    if (m_sources.remove(source))
        zwlr_data_control_source_v1_destroy(source);
}

void WaylandDataControl::onSyncDone(wl_callback *callback)
{
    const quint32 serial = m_pendingSyncs.take(callback);
    wl_callback_destroy(callback);
    m_lastSynced = std::max(m_lastSynced, serial);
    Q_EMIT synced(serial);
}

#include "waylanddatacontrol.moc"
