#include "platform/linux/linuxlook.h"

#include "platform/linux/x11connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QWindow>

#include <memory>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in a second variant (Read) or gives it plainly (SettingChanged).
uint unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

} // namespace

LinuxLook::LinuxLook(X11Connection &x11, QObject *parent)
    : DesktopLook(parent)
    , m_x11(x11)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kPortal, kPath, kSettings, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: until the answer comes, the palette Qt chose stands.
    QDBusMessage read = QDBusMessage::createMethodCall(kPortal, kPath, kSettings, QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError())
            setScheme(unwrap(QVariant::fromValue(reply.value())));
    });
}

void LinuxLook::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == kAppearance && key == kColorScheme)
        setScheme(unwrap(value.variant()));
}

void LinuxLook::setScheme(uint portalValue)
{
    // 0: no preference, 1: prefer dark, 2: prefer light.
    const Scheme scheme = portalValue == 1 ? Scheme::Dark : portalValue == 2 ? Scheme::Light : Scheme::NoPreference;
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    Q_EMIT changed();
}

bool LinuxLook::compositing() const
{
    if (!m_x11.isAvailable())
        return false;
    xcb_connection_t *connection = m_x11.connection();
    const xcb_atom_t selection = m_x11.atom("_NET_WM_CM_S0");
    if (selection == XCB_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &free);
    return owner && owner->owner != XCB_NONE;
}

void LinuxLook::blurBehind(QWindow *window)
{
    if (!m_x11.isAvailable() || !window)
        return;
    const xcb_atom_t blur = m_x11.atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (blur == XCB_NONE)
        return;
    // An empty region blurs behind the whole window.
    xcb_change_property(m_x11.connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), blur,
                        XCB_ATOM_CARDINAL, 32, 0, nullptr);
    xcb_flush(m_x11.connection());
}
