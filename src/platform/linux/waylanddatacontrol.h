#pragma once

#include "platform/clipboardaccess.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <optional>

struct wl_callback;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;
class QSocketNotifier;

// The clipboard and the primary selection of a Wayland seat without keyboard focus, through the compositor's
// data-control protocol (KWin and wlroots offer it; GNOME does not). It keeps a connection of its own to the
// compositor, served by the Qt event loop: every read and write goes through pipes watched by socket notifiers,
// so an application that is slow to hand over its data holds nothing up.
class WaylandDataControl : public QObject
{
    Q_OBJECT

public:
    enum class Selection { Clipboard, Primary };
    Q_ENUM(Selection)

    explicit WaylandDataControl(QObject *parent = nullptr);
    ~WaylandDataControl() override;
    WaylandDataControl(const WaylandDataControl &) = delete;
    WaylandDataControl &operator=(const WaylandDataControl &) = delete;

    // Waits (briefly) for the compositor's first answer: whether it offers data control, and what each
    // selection holds now. False when it does not, or there is no compositor.
    [[nodiscard]] QCoro::Task<bool> ready();
    // What is known now: false before ready() finished, and on compositors without the protocol.
    [[nodiscard]] bool isAvailable() const { return m_device != nullptr; }
    // Whether the primary selection can be read and set too (the compositor has announced it).
    [[nodiscard]] bool hasPrimary() const;

    // Grows with every new owner of the selection, Scrivlo included.
    [[nodiscard]] quint64 changeCount(Selection which) const { return m_changes[index(which)]; }
    // The MIME types the selection is offered in now.
    [[nodiscard]] QStringList formats(Selection which) const;
    // The selection's data in one MIME type, from the application that holds it; nothing when it has no such
    // type or does not hand it over within `timeout`.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> read(Selection which, QString mimeType,
                                                              std::chrono::milliseconds timeout);
    // The text of the first text format that could be read.
    [[nodiscard]] QCoro::Task<std::optional<QString>> readText(Selection which, std::chrono::milliseconds timeout);
    // Every MIME type with its bytes, read all at once.
    [[nodiscard]] QCoro::Task<ClipboardSnapshot> snapshot(Selection which, std::chrono::milliseconds timeout);
    // Takes the selection, offering these formats (none clears it); finishes once the compositor has made it
    // Scrivlo's, so that a paste chord sent afterwards pastes it.
    [[nodiscard]] QCoro::Task<> set(Selection which, ClipboardSnapshot content);
    // How many times other applications fetched what set() last offered (a paste does).
    [[nodiscard]] int fetches(Selection which) const { return m_fetches[index(which)]; }

    // The text formats applications look for, best first.
    [[nodiscard]] static QStringList textFormats();
    [[nodiscard]] static ClipboardSnapshot textContent(const QString &text);

Q_SIGNALS:
    void changed(WaylandDataControl::Selection which);
    void synced(quint32 serial);
    void readyChanged();

private:
    struct Source
    {
        Selection selection;
        QHash<QString, QByteArray> formats;
    };

    static int index(Selection which) { return which == Selection::Clipboard ? 0 : 1; }
    [[nodiscard]] QCoro::Task<bool> start();
    // Waits until the compositor has handled every request made so far; false on time-out or a broken connection.
    [[nodiscard]] QCoro::Task<bool> roundTrip(std::chrono::milliseconds timeout);
    void dispatch();
    void flush();
    void fail();
    void forget(zwlr_data_control_offer_v1 *offer);

    // Protocol events, called from the listeners.
    void onGlobal(wl_registry *registry, quint32 name, const char *interface, quint32 version);
    void onDataOffer(zwlr_data_control_offer_v1 *offer);
    void onOfferType(zwlr_data_control_offer_v1 *offer, const char *mimeType);
    void onSelection(Selection which, zwlr_data_control_offer_v1 *offer);
    void onFinished();
    void onSend(zwlr_data_control_source_v1 *source, const char *mimeType, int fd);
    void onCancelled(zwlr_data_control_source_v1 *source);
    void onSyncDone(wl_callback *callback);

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_seat *m_seat = nullptr;
    zwlr_data_control_manager_v1 *m_manager = nullptr;
    quint32 m_managerVersion = 0;
    zwlr_data_control_device_v1 *m_device = nullptr;
    QSocketNotifier *m_readable = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QHash<zwlr_data_control_offer_v1 *, QStringList> m_offers; // introduced, with their types
    zwlr_data_control_offer_v1 *m_current[2] = {nullptr, nullptr};
    QHash<zwlr_data_control_source_v1 *, Source> m_sources; // Scrivlo's, while they are a selection
    quint64 m_changes[2] = {0, 0};
    int m_fetches[2] = {0, 0};
    QHash<wl_callback *, quint32> m_pendingSyncs; // round trips asked for, by their number
    quint32 m_nextSync = 0;
    quint32 m_lastSynced = 0;
    bool m_primaryAnnounced = false;
    bool m_started = false;
    bool m_broken = false;

    friend struct WaylandDataControlListeners;
};
