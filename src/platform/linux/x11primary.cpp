#include "platform/linux/x11primary.h"

#include "platform/linux/x11keys.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <poll.h>

using X11Keys::Freed;

X11Primary::X11Primary(QObject *parent)
    : QObject(parent)
    , m_connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    m_utf8 = X11Keys::atom(m_connection, "UTF8_STRING");
    m_targets = X11Keys::atom(m_connection, "TARGETS");
    m_text = X11Keys::atom(m_connection, "TEXT");
    m_property = X11Keys::atom(m_connection, "SCRIVLO_PRIMARY");
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Primary::readEvents);
}

X11Primary::~X11Primary()
{
    xcb_disconnect(m_connection);
}

void X11Primary::readEvents()
{
    while (const Freed event{xcb_poll_for_event(m_connection)})
        handle(event.reply);
}

void X11Primary::handle(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
        break;
    case XCB_SELECTION_CLEAR:
        m_held.reset(); // someone highlighted something else
        break;
    case XCB_SELECTION_NOTIFY:
        m_reply = *reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        break;
    default:
        break;
    }
}

void X11Primary::answer(const xcb_selection_request_event_t &request)
{
    // Clients from before ICCCM 2 send no property: the target names it.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = XCB_NONE; // refused unless answered below
    if (m_held && request.target == m_targets) {
        const xcb_atom_t targets[] = {m_targets, m_utf8, m_text, XCB_ATOM_STRING};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            std::size(targets), targets);
        notify.property = property;
    } else if (m_held && (request.target == m_utf8 || request.target == m_text)) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_utf8, 8,
                            uint32_t(m_held->size()), m_held->constData());
        notify.property = property;
    } else if (m_held && request.target == XCB_ATOM_STRING) {
        const QByteArray latin1 = QString::fromUtf8(*m_held).toLatin1();
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_STRING, 8,
                            uint32_t(latin1.size()), latin1.constData());
        notify.property = property;
    }
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
}

void X11Primary::setText(const QString &text)
{
    if (!m_notifier)
        return;
    m_held = text.toUtf8();
    xcb_set_selection_owner(m_connection, m_window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

std::optional<QString> X11Primary::text()
{
    if (!m_notifier)
        return std::nullopt;
    if (m_held)
        return QString::fromUtf8(*m_held);
    m_reply.reset();
    xcb_convert_selection(m_connection, m_window, XCB_ATOM_PRIMARY, m_utf8, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    const QDeadlineTimer deadline(1000);
    pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    while (!m_reply && !deadline.hasExpired()) {
        if (const Freed event{xcb_poll_for_event(m_connection)})
            handle(event.reply);
        else if (xcb_connection_has_error(m_connection) || poll(&socket, 1, int(deadline.remainingTime())) < 0)
            return std::nullopt;
    }
    if (!m_reply || m_reply->property == XCB_NONE)
        return std::nullopt; // no owner, or it had no text
    const Freed value{xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
        nullptr)};
    if (!value || value->type != m_utf8 || xcb_get_property_value_length(value.reply) == 0)
        return std::nullopt; // nothing, or a large selection sent in pieces (INCR), which is not read
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(value.reply)),
                             xcb_get_property_value_length(value.reply));
}
