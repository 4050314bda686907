#include "platform/linux/x11connection.h"

#include "platform/linux/x11keys.h"
#include "platform/log.h"

#include <QGuiApplication>

#include <cstring>
#include <xcb/xcb_keysyms.h>

using X11Keys::Freed;

namespace {

constexpr uint32_t kNumLock = 0xff7f;
// XKEYBOARD event kinds, in the second byte of its events.
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;

} // namespace

X11Connection::X11Connection(QObject *parent)
    : QObject(parent)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    m_connection = x11->connection();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Qt selects the XKEYBOARD notifications on its connection for its own key handling; those, not the core
    // MappingNotify, are what an XKB-aware client is sent when the layout changes.
    const char name[] = "XKEYBOARD";
    const Freed xkb{xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, uint16_t(std::strlen(name)), name), nullptr)};
    if (xkb && xkb->present)
        m_xkbEvent = xkb->first_event;
    m_reread.setSingleShot(true);
    m_reread.setInterval(0);
    connect(&m_reread, &QTimer::timeout, this, [this] {
        readKeyboard();
        Q_EMIT keyboardChanged();
    });
    readKeyboard();
    qGuiApp->installNativeEventFilter(this);
}

X11Connection::~X11Connection()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

xcb_atom_t X11Connection::atom(const char *name)
{
    if (!m_connection)
        return XCB_NONE;
    const QByteArray key(name);
    if (const auto known = m_atoms.constFind(key); known != m_atoms.cend())
        return *known;
    const Freed reply{xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(key.size()), key.constData()), nullptr)};
    if (!reply)
        return XCB_NONE;
    m_atoms.insert(key, reply->atom);
    return reply->atom;
}

void X11Connection::readKeyboard()
{
    // The key symbol table reads the mapping lazily, on its first lookup.
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(m_connection);

    // Num Lock is whichever of Mod1…Mod5 the modifier map gives it.
    m_numLock = 0;
    m_modifierKeys.reset();
    xcb_keycode_t *numLockCodes = xcb_key_symbols_get_keycode(m_symbols, kNumLock);
    const Freed mapping{xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr)};
    if (mapping) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.reply);
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mapping.reply); ++i)
            m_modifierKeys.set(codes[i]);
        m_modifierKeys.reset(0); // unused slots of the map
    }
    if (numLockCodes && mapping) {
        const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(mapping.reply);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !m_numLock; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (const xcb_keycode_t *code = numLockCodes; *code != XCB_NO_SYMBOL; ++code)
                    if (map[modifier * perModifier + i] == *code)
                        m_numLock = uint16_t(1 << modifier);
    }
    std::free(numLockCodes);
}

xcb_keycode_t X11Connection::keycodeOf(uint32_t keysym) const
{
    if (!m_symbols || !keysym)
        return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    const xcb_keycode_t code = codes && *codes != XCB_NO_SYMBOL ? codes[0] : 0;
    std::free(codes);
    return code;
}

bool X11Connection::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        if (mapping->request != XCB_MAPPING_POINTER) {
            qCDebug(lcPlatform) << "X11: MappingNotify, request" << mapping->request;
            m_reread.start();
        }
    } else if (m_xkbEvent && type == m_xkbEvent) {
        const uint8_t xkbType = reinterpret_cast<const uint8_t *>(event)[1];
        if (xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify) {
            qCDebug(lcPlatform) << "X11: XKB notification" << xkbType;
            m_reread.start();
        }
    }
    return false; // Qt follows the keyboard too
}
