#include "platform/linux/x11windowtypes.h"

#include "platform/linux/x11connection.h"

#include <QWindow>

X11WindowTypes::X11WindowTypes(X11Connection &x11)
    : m_x11(x11)
{ }

void X11WindowTypes::makePanel(QWindow &window, Kind kind)
{
    // The sidebar and the heads-up message are utility windows kept above (Qt's flags); a dock is more.
    xcb_connection_t *connection = m_x11.connection();
    if (kind != Kind::Dock || !connection)
        return;
    // Made now, so that the properties are there before the window manager first sees the window; Qt writes
    // the type only when a window is made or its flags change, and keeps state atoms it does not manage.
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t type = m_x11.atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, m_x11.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &type);
    const xcb_atom_t states[] = {m_x11.atom("_NET_WM_STATE_ABOVE"), m_x11.atom("_NET_WM_STATE_STICKY"),
                                 m_x11.atom("_NET_WM_STATE_SKIP_TASKBAR"), m_x11.atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, m_x11.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(std::size(states)), states);
    const uint32_t everyDesktop = 0xffffffff;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, m_x11.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);
    xcb_flush(connection);
}

void X11WindowTypes::setTakesKeyboard(QWindow &window, bool takes)
{
    window.setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
}
