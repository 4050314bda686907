#include "platform/linux/x11keys.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb_keysyms.h>

namespace X11Keys {

Connection qtConnection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return {};
    xcb_connection_t *connection = x11->connection();
    return {connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root};
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Freed reply{
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : XCB_NONE;
}

uint32_t keysymOf(Qt::Key key)
{
    // Latin-1 keysyms equal their characters.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint32_t(0x61 + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint32_t(0x30 + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Insert:
        return 0xff63;
    default:
        return 0;
    }
}

xcb_keycode_t keycodeOf(xcb_key_symbols_t *symbols, uint32_t keysym)
{
    if (!symbols || !keysym)
        return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes && *codes != XCB_NO_SYMBOL ? codes[0] : 0;
    std::free(codes);
    return code;
}

} // namespace X11Keys
