#include "platform/accessibilitysetup.h"

std::optional<AccessibilitySetup::SettingsCommand> AccessibilitySetup::commandFor(const QString &currentDesktop)
{
    for (const QString &name : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        const QString desktop = name.trimmed().toUpper();
        // GNOME and the desktops built on its settings program.
        if (desktop == u"GNOME" || desktop == u"UNITY" || desktop == u"BUDGIE")
            return SettingsCommand{QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")}};
        if (desktop == u"KDE")
            return SettingsCommand{QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}};
    }
    return std::nullopt;
}
