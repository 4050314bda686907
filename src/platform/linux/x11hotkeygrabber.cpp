#include "platform/linux/x11hotkeygrabber.h"

#include "platform/linux/x11keys.h"

#include <QGuiApplication>

#include <cstdlib>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;

uint16_t xcbModifiers(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(QObject *parent)
    : HotKeyGrabber(parent)
{
    const X11Keys::Connection x11 = X11Keys::qtConnection();
    if (!x11.connection)
        return;
    m_connection = x11.connection;
    m_root = x11.root;
    m_symbols = xcb_key_symbols_alloc(m_connection);
    m_numLock = numLockMask();
    qGuiApp->installNativeEventFilter(this);
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

uint16_t X11HotKeyGrabber::numLockMask() const
{
    // Num Lock is whichever of Mod1…Mod5 the keyboard's modifier map gives it.
    xcb_keycode_t *numLockCodes = xcb_key_symbols_get_keycode(m_symbols, kNumLock);
    if (!numLockCodes)
        return 0;
    uint16_t mask = 0;
    const X11Keys::Freed reply{
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr)};
    if (reply) {
        const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply.reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (const xcb_keycode_t *code = numLockCodes; *code != XCB_NO_SYMBOL; ++code)
                    if (map[modifier * perModifier + i] == *code)
                        mask = uint16_t(1 << modifier);
    }
    std::free(numLockCodes);
    return mask;
}

bool X11HotKeyGrabber::grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    const xcb_keycode_t keycode = X11Keys::keycodeOf(m_symbols, X11Keys::keysymOf(key));
    if (!m_connection || !keycode)
        return false;

    const uint16_t mask = xcbModifiers(modifiers);
    // The combination must fire whatever the state of Caps Lock and Num Lock.
    const QList<uint16_t> variants{0, XCB_MOD_MASK_LOCK, m_numLock, uint16_t(XCB_MOD_MASK_LOCK | m_numLock)};
    bool granted = true;
    for (const uint16_t variant : variants) {
        if (variant == m_numLock && m_numLock == 0 && variant != 0)
            continue;
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, uint16_t(mask | variant),
                                                              keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (const X11Keys::Freed error{xcb_request_check(m_connection, cookie)})
            granted = false; // BadAccess: another program holds it
    }
    if (granted) {
        m_bindings.append({keycode, mask, id});
    } else {
        // Give back the variants we did get: the combination belongs to the other program.
        for (const uint16_t variant : variants)
            xcb_ungrab_key(m_connection, keycode, m_root, uint16_t(mask | variant));
        xcb_flush(m_connection);
    }
    return granted;
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    const uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | m_numLock);
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.keycode != press->detail || binding.modifiers != state)
            continue;
        // While the combination is held, X keeps the keyboard grabbed for us, and our own synthetic
        // copy chord would come back to us: let go of it first.
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        Q_EMIT pressed(binding.id);
        return true;
    }
    return false;
}
