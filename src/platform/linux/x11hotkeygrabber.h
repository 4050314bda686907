#pragma once

#include "platform/hotkeygrabber.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

// Hot keys as passive grabs on the X root window, with every Caps Lock and Num Lock variant, read from the
// events Qt already receives. Needs the xcb platform of QGuiApplication.
class X11HotKeyGrabber : public HotKeyGrabber, public QAbstractNativeEventFilter
{
public:
    explicit X11HotKeyGrabber(QObject *parent = nullptr);
    ~X11HotKeyGrabber() override;

    [[nodiscard]] bool isAvailable() const { return m_connection != nullptr; }
    bool grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Binding
    {
        xcb_keycode_t keycode;
        uint16_t modifiers;
        int id;
    };

    [[nodiscard]] uint16_t numLockMask() const;

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    uint16_t m_numLock = 0;
    QList<Binding> m_bindings;
};
