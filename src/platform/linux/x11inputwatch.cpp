#include "platform/linux/x11inputwatch.h"

#include "platform/linux/x11connection.h"
#include "platform/linux/x11keys.h"
#include "platform/log.h"

#include <QCursor>
#include <QGuiApplication>

#include <xcb/xinput.h>

using X11Keys::Freed;

namespace {

constexpr uint32_t kLeft = 1;

} // namespace

X11InputWatch::X11InputWatch(X11Connection &x11, QObject *parent)
    : InputWatch(parent)
    , m_x11(x11)
{ }

X11InputWatch::~X11InputWatch()
{
    if (m_opcode && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11InputWatch::start()
{
    if (m_opcode)
        return true;
    xcb_connection_t *connection = m_x11.connection();
    if (!connection)
        return false;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return false;
    // Raw events of the master devices reach a root-window selection since XInput 2.1; Qt has agreed on a
    // version already, which the server keeps.
    const Freed version{
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr)};
    if (!version || (version->major_version << 8 | version->minor_version) < (2 << 8 | 1)) {
        qCInfo(lcPlatform) << "X11: no XInput 2.1, so no mouse watch";
        return false;
    }
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE
                    | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    const Freed error{xcb_request_check(
        connection, xcb_input_xi_select_events_checked(connection, m_x11.root(), 1, &selection.head))};
    if (error) {
        qCInfo(lcPlatform) << "X11: raw input refused, error" << error->error_code;
        return false;
    }
    m_opcode = extension->major_opcode;
    qGuiApp->installNativeEventFilter(this);
    return true;
}

bool X11InputWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_ge_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC || event->extension != m_opcode)
        return false;
    switch (event->event_type) {
    case XCB_INPUT_RAW_BUTTON_PRESS: {
        const auto *press = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
        if (press->detail == kLeft)
            Q_EMIT leftPressed(QCursor::pos(), press->time);
        else if (press->detail != 0)
            Q_EMIT otherInput(); // wheel turns arrive as presses of buttons 4 to 7
        return true;
    }
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const auto *release = reinterpret_cast<const xcb_input_raw_button_release_event_t *>(event);
        if (release->detail == kLeft)
            Q_EMIT leftReleased(QCursor::pos(), release->time);
        return true;
    }
    case XCB_INPUT_RAW_KEY_PRESS: {
        const auto *press = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
        if (!m_x11.isModifierKey(xcb_keycode_t(press->detail)))
            Q_EMIT otherInput();
        return true;
    }
    default:
        return false; // Qt's own XInput events
    }
}
