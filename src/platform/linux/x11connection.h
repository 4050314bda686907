#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <bitset>
#include <xcb/xcb.h>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

// Qt's own xcb connection as the X11 back ends share it: the root window, atoms, and the keyboard as it is
// now. Key codes and the lock modifiers change when the user switches layout (setxkbmap, a desktop's layout
// switcher) or remaps modifiers (xmodmap); the keyboard is read again then, and keyboardChanged() tells the
// back ends that keep key codes (the hot-key grabs).
class X11Connection : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Null without the xcb platform of QGuiApplication: every back end then does nothing.
    explicit X11Connection(QObject *parent = nullptr);
    ~X11Connection() override;

    [[nodiscard]] bool isAvailable() const { return m_connection != nullptr; }
    [[nodiscard]] xcb_connection_t *connection() const { return m_connection; }
    [[nodiscard]] xcb_window_t root() const { return m_root; }
    // XCB_NONE when the server does not answer.
    [[nodiscard]] xcb_atom_t atom(const char *name);

    // The first key code that produces `keysym` in the current layout, at any shift level; 0 when none does.
    [[nodiscard]] xcb_keycode_t keycodeOf(uint32_t keysym) const;
    // The modifier bit that Num Lock is mapped to, 0 when it is not.
    [[nodiscard]] uint16_t numLockMask() const { return m_numLock; }
    // Whether the key is one of the modifier map's (Shift, Control, Alt, Super, the locks).
    [[nodiscard]] bool isModifierKey(xcb_keycode_t code) const { return m_modifierKeys.test(code); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // After the keyboard was read again: key codes and lock masks may differ from before.
    void keyboardChanged();

private:
    void readKeyboard();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    uint16_t m_numLock = 0;
    std::bitset<256> m_modifierKeys;
    uint8_t m_xkbEvent = 0; // the XKEYBOARD extension's first event code, 0 without it
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QTimer m_reread; // one re-read for the burst of notifications a layout switch sends
};
