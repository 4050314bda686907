#include "platform/desktopsession.h"

#include <QGuiApplication>

namespace DesktopSession {

Backend choose(const std::function<QString(const char *)> &variable)
{
    const QString forced = variable("SCRIVLO_PLATFORM").toLower();
    if (forced == u"x11")
        return Backend::X11;
    if (forced == u"wayland")
        return Backend::Wayland;
    const QString qpa = variable("QT_QPA_PLATFORM").toLower();
    if (qpa.startsWith(u"wayland"))
        return Backend::Wayland;
    if (qpa.startsWith(u"xcb"))
        return Backend::X11;
    // Without a Wayland display there is nothing to talk to, whatever the session says; with one, only a
    // session that says it is X11 stays there.
    if (variable("WAYLAND_DISPLAY").isEmpty())
        return Backend::X11;
    return variable("XDG_SESSION_TYPE").toLower() == u"x11" ? Backend::X11 : Backend::Wayland;
}

Backend fromEnvironment()
{
    return choose([](const char *name) { return qEnvironmentVariable(name); });
}

QByteArray qtPlatform(Backend backend)
{
    return backend == Backend::Wayland ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb");
}

Backend running()
{
    return QGuiApplication::platformName().startsWith(u"wayland") ? Backend::Wayland : Backend::X11;
}

QString name(Backend backend)
{
    return backend == Backend::Wayland ? QStringLiteral("Wayland") : QStringLiteral("X11");
}

QString triggerHelp(const QString &currentDesktop)
{
    const QStringList desktops = currentDesktop.toLower().split(u':', Qt::SkipEmptyParts);
    QString where = QStringLiteral("your desktop's keyboard settings");
    if (desktops.contains(u"kde"))
        where = QStringLiteral("System Settings → Shortcuts → Custom Shortcuts");
    else if (desktops.contains(u"gnome") || desktops.contains(u"unity") || desktops.contains(u"ubuntu"))
        where = QStringLiteral("Settings → Keyboard → Keyboard Shortcuts → Custom Shortcuts");
    else if (desktops.contains(u"xfce"))
        where = QStringLiteral("Settings → Keyboard → Application Shortcuts");
    else if (desktops.contains(u"cinnamon") || desktops.contains(u"x-cinnamon"))
        where = QStringLiteral("System Settings → Keyboard → Shortcuts → Custom Shortcuts");
    return QStringLiteral("In %1, bind Ctrl+Alt+1 … 9 to the commands scrivlo trigger 1 … scrivlo trigger 9, and "
                          "Ctrl+Alt+Space to scrivlo trigger sidebar.")
        .arg(where);
}

} // namespace DesktopSession
