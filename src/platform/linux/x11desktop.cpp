#include "platform/linux/x11desktop.h"

#include "platform/linux/x11connection.h"
#include "platform/linux/x11keys.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

#include <xcb/res.h>
#include <xcb/xtest.h>

namespace {

constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kShiftL = 0xffe1;

using X11Keys::Freed;

} // namespace

X11Desktop::X11Desktop(X11Connection &x11, QObject *parent)
    : ActiveWindowTracker(parent)
    , m_x11(x11)
    , m_connection(x11.connection())
    , m_root(x11.root())
    , m_primary(x11)
{
    if (!m_connection)
        return;
    m_activeAtom = x11.atom("_NET_ACTIVE_WINDOW");
    m_wmState = x11.atom("WM_STATE");
    m_wmPid = x11.atom("_NET_WM_PID");
    m_wmName = x11.atom("_NET_WM_NAME");
    m_utf8 = x11.atom("UTF8_STRING");

    // Property changes of the root window tell when another window becomes active; Qt already listens
    // to the root window, so its mask is added to, not replaced.
    Freed attributes{
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr)};
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    qGuiApp->installNativeEventFilter(this);
    m_lastSeen = activeWindow();
    // Qt hears of every new owner of PRIMARY through XFixes, even when the same application takes it again.
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Selection)
            ++m_primaryChanges;
    });
}

X11Desktop::~X11Desktop()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

QByteArray X11Desktop::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
{
    Freed reply{
        xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1024), nullptr)};
    if (!reply || reply->type == XCB_NONE)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.reply)),
                      xcb_get_property_value_length(reply.reply));
}

std::optional<AppHandle> X11Desktop::describe(xcb_window_t window) const
{
    if (window == 0)
        return std::nullopt; // window managers set 0 between two windows
    AppHandle app;
    app.window = window;
    // The X server is asked only about a window the window manager manages: the active-window property can
    // still name a window that is gone, whose id a new client already uses for something else.
    app.pid = pidOf(window, !property(window, m_wmState, XCB_ATOM_ANY).isEmpty());
    const QList<QByteArray> classes = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    app.windowClass = QString::fromLocal8Bit(classes.value(1).isEmpty() ? classes.value(0) : classes.value(1));
    app.name = QString::fromUtf8(property(window, m_wmName, m_utf8));
    return app;
}

qint64 X11Desktop::pidOf(xcb_window_t window, bool askServer) const
{
    const QByteArray pid = property(window, m_wmPid, XCB_ATOM_CARDINAL);
    if (pid.size() >= 4)
        return *reinterpret_cast<const uint32_t *>(pid.constData());
    if (!askServer)
        return 0;
    // Only the process id is asked for, so every answer is one.
    const xcb_res_client_id_spec_t client{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const Freed ids{
        xcb_res_query_client_ids_reply(m_connection, xcb_res_query_client_ids(m_connection, 1, &client), nullptr)};
    if (!ids)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.reply); it.rem; xcb_res_client_id_value_next(&it))
        if (xcb_res_client_id_value_value_length(it.data) >= 1)
            return *xcb_res_client_id_value_value(it.data);
    return 0;
}

std::optional<AppHandle> X11Desktop::activeWindow() const
{
    if (!m_connection)
        return std::nullopt;
    const QByteArray value = property(m_root, m_activeAtom, XCB_ATOM_WINDOW);
    if (value.size() < 4)
        return std::nullopt;
    return describe(*reinterpret_cast<const xcb_window_t *>(value.constData()));
}

bool X11Desktop::isAlive(const AppHandle &app) const
{
    if (!m_connection)
        return false;
    Freed attributes{xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, xcb_window_t(app.window)), nullptr)};
    return attributes && (app.pid == 0 || QFileInfo::exists(QStringLiteral("/proc/%1").arg(app.pid)));
}

void X11Desktop::activate(const AppHandle &app)
{
    if (!m_connection)
        return;
    // Asked as a pager would (source 2), which window managers honour without focus-stealing rules.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(app.window);
    message.type = m_activeAtom;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);
}

void X11Desktop::fakeKey(uint8_t type, xcb_keycode_t code)
{
    xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11Desktop::sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    // Looked up now: the layout may have changed since the last chord.
    const xcb_keycode_t code = m_x11.keycodeOf(X11Keys::keysymOf(key));
    if (!m_connection || !code)
        return;
    // Modifiers the user still holds would turn Ctrl+C into Ctrl+Alt+C: release every one that is down.
    Freed keymap{xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr)};
    Freed mapping{xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr)};
    if (keymap && mapping) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.reply);
        const int count = xcb_get_modifier_mapping_keycodes_length(mapping.reply);
        for (int i = 0; i < count; ++i)
            if (codes[i] && (keymap->keys[codes[i] / 8] & (1 << (codes[i] % 8))))
                fakeKey(XCB_KEY_RELEASE, codes[i]);
    }
    QList<xcb_keycode_t> pressed;
    if (modifiers & Qt::ControlModifier)
        pressed << m_x11.keycodeOf(kControlL);
    if (modifiers & Qt::ShiftModifier)
        pressed << m_x11.keycodeOf(kShiftL);
    for (const xcb_keycode_t modifier : std::as_const(pressed))
        fakeKey(XCB_KEY_PRESS, modifier);
    fakeKey(XCB_KEY_PRESS, code);
    fakeKey(XCB_KEY_RELEASE, code);
    for (auto it = pressed.crbegin(); it != pressed.crend(); ++it)
        fakeKey(XCB_KEY_RELEASE, *it);
    xcb_flush(m_connection);
}

Qt::KeyboardModifiers X11Desktop::held() const
{
    if (!m_connection)
        return {};
    Freed pointer{xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr)};
    if (!pointer)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (pointer->mask & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (pointer->mask & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (pointer->mask & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    if (pointer->mask & XCB_MOD_MASK_4)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

std::optional<qint64> X11Desktop::ownerPid() const
{
    if (!m_connection)
        return std::nullopt;
    Freed owner{
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, XCB_ATOM_PRIMARY), nullptr)};
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    if (const qint64 pid = pidOf(owner->owner))
        return pid;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> X11Desktop::text()
{
    return m_primary.text();
}

void X11Desktop::setText(const QString &text)
{
    m_primary.setText(text);
}

std::optional<QList<qint64>> X11Desktop::readers() const
{
    if (!m_connection)
        return std::nullopt;
    QList<qint64> pids;
    for (const xcb_window_t window : m_primary.readers())
        pids.append(pidOf(window));
    return pids;
}

bool X11Desktop::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->window != m_root || change->atom != m_activeAtom)
        return false;
    const auto active = activeWindow();
    if (active && active != m_lastSeen) {
        m_lastSeen = active;
        Q_EMIT activated(*active);
    }
    return false; // Qt may want it too
}
