#pragma once

#include "platform/activewindowtracker.h"
#include "platform/inputinjector.h"
#include "platform/linux/x11primary.h"
#include "platform/modifierstate.h"
#include "platform/primaryselection.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

// The X11 desktop through Qt's own xcb connection: the active window from the window manager's
// _NET_ACTIVE_WINDOW, XTest key chords mapped through the current layout, the held modifiers, and the
// PRIMARY selection with the process that holds it.
class X11Desktop : public ActiveWindowTracker,
                   public InputInjector,
                   public ModifierState,
                   public PrimarySelection,
                   public QAbstractNativeEventFilter
{
public:
    explicit X11Desktop(QObject *parent = nullptr);
    ~X11Desktop() override;

    [[nodiscard]] bool isAvailable() const { return m_connection != nullptr; }

    [[nodiscard]] std::optional<AppHandle> activeWindow() const override;
    [[nodiscard]] bool isAlive(const AppHandle &app) const override;
    void activate(const AppHandle &app) override;

    // Releases the modifiers the user still holds, then presses exactly `modifiers` and `key`.
    void sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key) override;
    [[nodiscard]] Qt::KeyboardModifiers held() const override;

    [[nodiscard]] std::optional<qint64> ownerPid() const override;
    [[nodiscard]] std::optional<QString> text() const override;
    void setText(const QString &text) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    [[nodiscard]] xcb_atom_t atom(const char *name) const;
    [[nodiscard]] std::optional<AppHandle> describe(xcb_window_t window) const;
    // From _NET_WM_PID, else (with askServer) from the X server's record of the client: windows such as
    // selection owners carry no _NET_WM_PID. 0 when neither knows.
    [[nodiscard]] qint64 pidOf(xcb_window_t window, bool askServer = true) const;
    [[nodiscard]] QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const;
    [[nodiscard]] xcb_keycode_t keycode(uint32_t keysym) const;
    void fakeKey(uint8_t type, xcb_keycode_t code);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    xcb_atom_t m_activeAtom = 0;
    std::optional<AppHandle> m_lastSeen;
    mutable X11Primary m_primary;
};
