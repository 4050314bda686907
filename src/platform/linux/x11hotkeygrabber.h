#pragma once

#include "platform/hotkeygrabber.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>

class X11Connection;

// Hot keys as passive grabs on the X root window, with every Caps Lock and Num Lock variant, read from the
// events Qt already receives. A grab holds a key code, not a symbol: when the layout or the modifier map
// changes, every combination is given back and grabbed again on the key that now produces its symbol.
// A symbol on a shifted level (the digits of AZERTY) is grabbed on its key without Shift: Ctrl+Alt+2 is
// Ctrl+Alt and the key that carries 2, as on every other layout.
class X11HotKeyGrabber : public HotKeyGrabber, public QAbstractNativeEventFilter
{
public:
    explicit X11HotKeyGrabber(X11Connection &x11, QObject *parent = nullptr);
    ~X11HotKeyGrabber() override;

    bool grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key, const QString &description) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Binding
    {
        int id;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        xcb_keycode_t keycode = 0; // 0 while not held (refused, or no key produces it)
        uint16_t mask = 0;
    };

    [[nodiscard]] QList<uint16_t> lockVariants() const;
    [[nodiscard]] bool take(Binding &binding);
    void release(Binding &binding);
    void regrab();

    X11Connection &m_x11;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint16_t m_numLock = 0; // as the grabs were made
    QList<Binding> m_bindings;
};
