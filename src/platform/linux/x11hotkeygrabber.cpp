#include "platform/linux/x11hotkeygrabber.h"

#include "platform/linux/x11connection.h"
#include "platform/linux/x11keys.h"
#include "platform/log.h"

#include <QGuiApplication>

namespace {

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

X11HotKeyGrabber::X11HotKeyGrabber(X11Connection &x11, QObject *parent)
    : HotKeyGrabber(parent)
    , m_x11(x11)
    , m_connection(x11.connection())
    , m_root(x11.root())
{
    if (!m_connection)
        return;
    m_numLock = x11.numLockMask();
    connect(&x11, &X11Connection::keyboardChanged, this, &X11HotKeyGrabber::regrab);
    qGuiApp->installNativeEventFilter(this);
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

QList<uint16_t> X11HotKeyGrabber::lockVariants() const
{
    // The combination must fire whatever the state of Caps Lock and Num Lock.
    QList<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLock)
        variants << m_numLock << uint16_t(XCB_MOD_MASK_LOCK | m_numLock);
    return variants;
}

bool X11HotKeyGrabber::take(Binding &binding)
{
    const xcb_keycode_t keycode = m_x11.keycodeOf(X11Keys::keysymOf(binding.key));
    if (!keycode)
        return false;
    bool granted = true;
    for (const uint16_t variant : lockVariants()) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, uint16_t(binding.mask | variant),
                                                              keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (const X11Keys::Freed error{xcb_request_check(m_connection, cookie)})
            granted = false; // BadAccess: another program holds it
    }
    binding.keycode = keycode;
    if (!granted)
        release(binding); // the combination belongs to the other program: give back the variants we got
    return granted;
}

void X11HotKeyGrabber::release(Binding &binding)
{
    if (!binding.keycode)
        return;
    for (const uint16_t variant : lockVariants())
        xcb_ungrab_key(m_connection, binding.keycode, m_root, uint16_t(binding.mask | variant));
    xcb_flush(m_connection);
    binding.keycode = 0;
}

bool X11HotKeyGrabber::grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key, const QString &)
{
    if (!m_connection)
        return false;
    Binding binding{id, modifiers, key, 0, xcbModifiers(modifiers)};
    const bool granted = take(binding);
    if (granted)
        m_bindings.append(binding);
    return granted;
}

void X11HotKeyGrabber::regrab()
{
    // The old grabs go with the old lock mask and key codes; the new ones follow the keyboard as it is now.
    for (Binding &binding : m_bindings)
        release(binding);
    m_numLock = m_x11.numLockMask();
    for (Binding &binding : m_bindings)
        if (!take(binding))
            qCWarning(lcPlatform) << "X11: a hot key could not be grabbed again after a keyboard change:"
                                  << binding.modifiers << binding.key;
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // The low byte holds the modifiers; XKB keeps the layout group above it.
    const uint16_t state = press->state & 0xff & ~(XCB_MOD_MASK_LOCK | m_numLock);
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (!binding.keycode || binding.keycode != press->detail || binding.mask != state)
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
