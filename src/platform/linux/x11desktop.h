#pragma once

#include "platform/activewindowtracker.h"
#include "platform/inputinjector.h"
#include "platform/linux/x11primary.h"
#include "platform/modifierstate.h"
#include "platform/primaryselection.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

class X11Connection;

// The X11 desktop through the shared connection: the active window from the window manager's
// _NET_ACTIVE_WINDOW, XTest key chords mapped through the layout in use, the held modifiers, and the
// PRIMARY selection with the process that holds it.
class X11Desktop : public ActiveWindowTracker,
                   public InputInjector,
                   public ModifierState,
                   public PrimarySelection,
                   public QAbstractNativeEventFilter
{
public:
    explicit X11Desktop(X11Connection &x11, QObject *parent = nullptr);
    ~X11Desktop() override;

    [[nodiscard]] std::optional<AppHandle> activeWindow() const override;
    [[nodiscard]] bool isAlive(const AppHandle &app) const override;
    void activate(const AppHandle &app) override;

    // Releases the modifiers the user still holds, then presses exactly `modifiers` and `key`.
    void sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key) override;
    [[nodiscard]] Qt::KeyboardModifiers held() const override;

    [[nodiscard]] std::optional<qint64> ownerPid() const override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> text() override;
    void setText(const QString &text) override;
    [[nodiscard]] std::optional<QList<qint64>> readers() const override;
    [[nodiscard]] quint64 changeCount() const override { return m_primaryChanges; }

    // From _NET_WM_PID, else (with askServer) from the X server's record of the client: windows such as
    // selection owners carry no _NET_WM_PID. 0 when neither knows.
    [[nodiscard]] qint64 pidOf(xcb_window_t window, bool askServer = true) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    [[nodiscard]] std::optional<AppHandle> describe(xcb_window_t window) const;
    [[nodiscard]] QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const;
    void fakeKey(uint8_t type, xcb_keycode_t code);

    X11Connection &m_x11;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeAtom = 0;
    xcb_atom_t m_wmState = 0;
    xcb_atom_t m_wmPid = 0;
    xcb_atom_t m_wmName = 0;
    xcb_atom_t m_utf8 = 0;
    std::optional<AppHandle> m_lastSeen;
    quint64 m_primaryChanges = 0;
    X11Primary m_primary;
};
