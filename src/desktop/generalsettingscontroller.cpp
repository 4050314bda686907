#include "desktop/generalsettingscontroller.h"

#include "core/appsettings.h"
#include "core/config.h"
#include "core/log.h"
#include "platform/accessibilitysetup.h"
#include "platform/loginitem.h"
#include "platform/windowtypes.h"

GeneralSettingsController::GeneralSettingsController(AppSettings &settings, LoginItem &loginItem,
                                                     AccessibilitySetup &accessibility, const WindowTypes &windowTypes,
                                                     QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_loginItem(loginItem)
    , m_accessibility(accessibility)
    , m_windowTypes(windowTypes)
    , m_launchAtLogin(loginItem.isEnabled())
{
    for (auto changed :
         {&AppSettings::showEdgeTabChanged, &AppSettings::showTrayIconChanged, &AppSettings::showInTaskbarChanged})
        connect(&settings, changed, this, &GeneralSettingsController::presenceChanged);
}

void GeneralSettingsController::reload()
{
    m_launchAtLogin = m_loginItem.isEnabled();
    Q_EMIT launchAtLoginChanged();
    Log::detach(readBus(), "Reading the accessibility bus status", lcDesktop());
    if (waylandSession())
        Log::detach(readCapabilities(), "Asking the desktop portal what it offers", lcDesktop());
}

QCoro::Task<> GeneralSettingsController::readCapabilities()
{
    const DesktopSession::Capabilities offered = co_await m_accessibility.capabilities();
    const AccessibilitySetup::Typing typing = m_accessibility.typing();
    if (m_offeredKnown && offered == m_offered && typing == m_typing)
        co_return;
    m_offered = offered;
    m_typing = typing;
    m_offeredKnown = true;
    Q_EMIT capabilitiesChanged();
}

QCoro::Task<> GeneralSettingsController::readBus()
{
    const bool on = co_await m_accessibility.busEnabled();
    if (on != m_busOn) {
        m_busOn = on;
        Q_EMIT accessibilityBusOnChanged();
    }
}

void GeneralSettingsController::setLaunchAtLogin(bool on)
{
    if (!m_loginItem.setEnabled(on))
        qCInfo(lcDesktop) << "The desktop did not take the launch-at-login change";
    m_launchAtLogin = m_loginItem.isEnabled();
    Q_EMIT launchAtLoginChanged();
}

int GeneralSettingsController::presenceCount() const
{
    return int(m_settings.showEdgeTab()) + int(m_settings.showTrayIcon()) + int(m_settings.showInTaskbar());
}

bool GeneralSettingsController::onlyOneLeft() const
{
    return presenceCount() < 2;
}

bool GeneralSettingsController::edgeTabLocked() const
{
    return onlyOneLeft() && m_settings.showEdgeTab();
}

bool GeneralSettingsController::trayIconLocked() const
{
    return onlyOneLeft() && m_settings.showTrayIcon();
}

bool GeneralSettingsController::taskbarLocked() const
{
    return onlyOneLeft() && m_settings.showInTaskbar();
}

bool GeneralSettingsController::x11Session() const
{
    return m_accessibility.hasX11();
}

bool GeneralSettingsController::waylandSession() const
{
    return m_accessibility.backend() == DesktopSession::Backend::Wayland;
}

QString GeneralSettingsController::sessionStatus() const
{
    if (waylandSession())
        return QStringLiteral("Wayland session: Scrivlo works through your desktop's portals and its accessibility "
                              "support.");
    return x11Session() ? QStringLiteral("X11 display: available")
                        : QStringLiteral("X11 display: missing. Log in to an X11 session, or start Scrivlo under "
                                         "XWayland (QT_QPA_PLATFORM=xcb).");
}

QString GeneralSettingsController::edgeTabStatus() const
{
    if (x11Session() || (waylandSession() && m_windowTypes.placesPanels()))
        return {};
    return waylandSession() ? QStringLiteral("Off in this session: your desktop doesn't let Scrivlo place a tab on "
                                             "the screen edge.")
                            : QStringLiteral("Off in this session: without X11, Scrivlo can't place a tab on the "
                                             "screen edge.");
}

QString GeneralSettingsController::selectionButtonStatus() const
{
    return x11Session() ? QString()
                        : QStringLiteral("Off in this session: without X11, Scrivlo can't see what you select with "
                                         "the mouse in other apps.");
}

QString GeneralSettingsController::busStatus() const
{
    return m_busOn ? QStringLiteral("Accessibility bus: on")
                   : QStringLiteral("Accessibility bus: off. Without it Scrivlo copies the selection instead of "
                                    "reading it.");
}

QString GeneralSettingsController::shortcutsStatus() const
{
    if (!waylandSession() || !m_offeredKnown)
        return {};
    return m_offered.globalShortcuts
        ? QStringLiteral("Global shortcuts: your desktop manages them (GlobalShortcuts portal). Change them in its "
                         "shortcut settings.")
        : QStringLiteral("Global shortcuts: missing. Your desktop offers no GlobalShortcuts portal.");
}

bool GeneralSettingsController::shortcutsMissing() const
{
    return waylandSession() && m_offeredKnown && !m_offered.globalShortcuts;
}

QString GeneralSettingsController::triggerHelp() const
{
    if (!shortcutsMissing())
        return {};
    return DesktopSession::triggerHelp(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

QString GeneralSettingsController::pasteStatus() const
{
    using Typing = AccessibilitySetup::Typing;
    if (!waylandSession() || !m_offeredKnown)
        return {};
    if (!m_offered.remoteDesktop || m_typing == Typing::Unavailable)
        return QStringLiteral("Typing into other apps: missing. Your desktop offers no RemoteDesktop portal, so "
                              "Scrivlo can't paste answers for you.");
    switch (m_typing) {
    case Typing::Allowed:
        return QStringLiteral("Typing into other apps: allowed. Scrivlo pastes answers through your desktop's "
                              "RemoteDesktop portal.");
    case Typing::Refused:
        return QStringLiteral("Typing into other apps: refused, so answers wait in the sidebar. Allow Typing… asks "
                              "your desktop again.");
    case Typing::Asking:
        return QStringLiteral("Typing into other apps: waiting for your answer to your desktop's question.");
    default:
        return QStringLiteral("Typing into other apps: through your desktop's RemoteDesktop portal, which asks you "
                              "once (on the first paste, or when you choose Allow Typing…). If it is refused, "
                              "answers wait in the sidebar.");
    }
}

bool GeneralSettingsController::typingShown() const
{
    return waylandSession() && m_offeredKnown && m_offered.remoteDesktop
        && m_typing != AccessibilitySetup::Typing::Unavailable;
}

bool GeneralSettingsController::typingAllowed() const
{
    return typingShown() && m_typing == AccessibilitySetup::Typing::Allowed;
}

bool GeneralSettingsController::canAllowTyping() const
{
    return typingShown()
        && (m_typing == AccessibilitySetup::Typing::NotAsked || m_typing == AccessibilitySetup::Typing::Refused);
}

void GeneralSettingsController::allowTyping()
{
    if (canAllowTyping())
        Log::detach(askToType(), "Asking the desktop to allow typing", lcDesktop());
}

QCoro::Task<> GeneralSettingsController::askToType()
{
    m_typing = AccessibilitySetup::Typing::Asking;
    Q_EMIT capabilitiesChanged();
    m_typing = co_await m_accessibility.allowTyping();
    Q_EMIT capabilitiesChanged();
}

bool GeneralSettingsController::canOpenAccessibilitySettings() const
{
    return m_accessibility.settingsCommand().has_value();
}

QUrl GeneralSettingsController::accessibilityHelpUrl()
{
    return Config::supportUrl().resolved(QUrl(QStringLiteral("accessibility")));
}

void GeneralSettingsController::openAccessibilitySettings()
{
    m_accessibility.enableBus();
    if (!m_accessibility.openSettings())
        Q_EMIT openUrlRequested(accessibilityHelpUrl());
    Log::detach(readBus(), "Reading the accessibility bus status", lcDesktop());
}

QString GeneralSettingsController::version()
{
    return Config::appVersion();
}

QUrl GeneralSettingsController::supportUrl()
{
    return Config::supportUrl();
}

QUrl GeneralSettingsController::privacyUrl()
{
    return Config::privacyUrl();
}

QUrl GeneralSettingsController::contactUrl()
{
    return QUrl(QStringLiteral("mailto:") + Config::supportEmail() + QStringLiteral("?subject=Scrivlo%20")
                + QString::fromLatin1(QUrl::toPercentEncoding(Config::appVersion())));
}

QString GeneralSettingsController::contactText()
{
    return QStringLiteral("Contact support (") + Config::supportEmail() + u')';
}
