#include "platform/linux/x11primary.h"

#include "platform/linux/x11connection.h"
#include "platform/linux/x11keys.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>

using X11Keys::Freed;
using namespace std::chrono_literals;

namespace {

constexpr auto kReadTimeout = 1000ms;

} // namespace

X11Primary::X11Primary(X11Connection &x11, QObject *parent)
    : QObject(parent)
    , m_connection(x11.connection())
{
    if (!m_connection)
        return;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, x11.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_connection);
    m_utf8 = x11.atom("UTF8_STRING");
    m_targets = x11.atom("TARGETS");
    m_text = x11.atom("TEXT");
    m_property = x11.atom("SCRIVLO_PRIMARY");
    qGuiApp->installNativeEventFilter(this);
}

X11Primary::~X11Primary()
{
    if (!m_connection)
        return;
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    xcb_destroy_window(m_connection, m_window);
    xcb_flush(m_connection);
}

bool X11Primary::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // Only what concerns our window: Qt's clipboard handles its own.
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        if (const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
            request->owner == m_window) {
            answer(*request);
            return true;
        }
        return false;
    case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<const xcb_selection_clear_event_t *>(event)->owner == m_window) {
            m_held.reset(); // someone highlighted something else
            return true;
        }
        return false;
    case XCB_SELECTION_NOTIFY:
        if (const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            notify->requestor == m_window) {
            Q_EMIT answered(notify->property);
            return true;
        }
        return false;
    default:
        return false;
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
        m_readers.append(request.requestor);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_utf8, 8,
                            uint32_t(m_held->size()), m_held->constData());
        notify.property = property;
    } else if (m_held && request.target == XCB_ATOM_STRING) {
        m_readers.append(request.requestor);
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
    if (!m_connection)
        return;
    m_held = text.toUtf8();
    m_readers.clear();
    xcb_set_selection_owner(m_connection, m_window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

QCoro::Task<std::optional<QString>> X11Primary::text()
{
    if (!m_connection)
        co_return std::nullopt;
    if (m_held)
        co_return QString::fromUtf8(*m_held);
    xcb_convert_selection(m_connection, m_window, XCB_ATOM_PRIMARY, m_utf8, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    const std::optional<quint32> property = co_await qCoro(this, &X11Primary::answered, kReadTimeout);
    if (!property || *property == XCB_NONE)
        co_return std::nullopt; // no owner, a refusal, or no answer in time
    const Freed value{xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
        nullptr)};
    if (!value || value->type != m_utf8 || xcb_get_property_value_length(value.reply) == 0)
        co_return std::nullopt; // nothing, or a large selection sent in pieces (INCR), which is not read
    co_return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(value.reply)),
                                xcb_get_property_value_length(value.reply));
}
