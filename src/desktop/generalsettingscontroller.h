#pragma once

#include "desktop/qmlinstance.h"
#include "platform/accessibilitysetup.h"
#include "platform/desktopsession.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

class AppSettings;
class LoginItem;
class WindowTypes;

// The General pane's rules and outside operations: the presence switches can never all be off (the last one
// on is locked), launch at login follows the desktop's autostart entry, the accessibility block tells what
// the text bridge needs and where the desktop's settings for it are, and the version block's links.
class GeneralSettingsController : public QObject, public QmlInstance<GeneralSettingsController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool onlyOneLeft READ onlyOneLeft NOTIFY presenceChanged)
    Q_PROPERTY(bool edgeTabLocked READ edgeTabLocked NOTIFY presenceChanged)
    Q_PROPERTY(bool trayIconLocked READ trayIconLocked NOTIFY presenceChanged)
    Q_PROPERTY(bool taskbarLocked READ taskbarLocked NOTIFY presenceChanged)
    Q_PROPERTY(bool x11Session READ x11Session CONSTANT)
    Q_PROPERTY(bool waylandSession READ waylandSession CONSTANT)
    Q_PROPERTY(bool accessibilityBusOn READ accessibilityBusOn NOTIFY accessibilityBusOnChanged)
    Q_PROPERTY(QString sessionStatus READ sessionStatus CONSTANT)
    Q_PROPERTY(QString edgeTabStatus READ edgeTabStatus CONSTANT)
    Q_PROPERTY(QString selectionButtonStatus READ selectionButtonStatus CONSTANT)
    Q_PROPERTY(QString busStatus READ busStatus NOTIFY accessibilityBusOnChanged)
    Q_PROPERTY(QString shortcutsStatus READ shortcutsStatus NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool shortcutsMissing READ shortcutsMissing NOTIFY capabilitiesChanged)
    Q_PROPERTY(QString triggerHelp READ triggerHelp NOTIFY capabilitiesChanged)
    Q_PROPERTY(QString pasteStatus READ pasteStatus NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool typingShown READ typingShown NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool typingAllowed READ typingAllowed NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canAllowTyping READ canAllowTyping NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canOpenAccessibilitySettings READ canOpenAccessibilitySettings CONSTANT)
    Q_PROPERTY(QUrl accessibilityHelpUrl READ accessibilityHelpUrl CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QUrl supportUrl READ supportUrl CONSTANT)
    Q_PROPERTY(QUrl privacyUrl READ privacyUrl CONSTANT)
    Q_PROPERTY(QUrl contactUrl READ contactUrl CONSTANT)
    Q_PROPERTY(QString contactText READ contactText CONSTANT)

public:
    GeneralSettingsController(AppSettings &settings, LoginItem &loginItem, AccessibilitySetup &accessibility,
                              const WindowTypes &windowTypes, QObject *parent = nullptr);

    // The pane is shown: launch at login, the accessibility bus and (on Wayland) the desktop's portals as the
    // desktop reports them now.
    Q_INVOKABLE void reload();

    [[nodiscard]] bool launchAtLogin() const { return m_launchAtLogin; }
    // Applied at once; when the desktop refuses, the value falls back to what it reports, and the change is
    // announced either way so that a switch flipped by hand shows the truth again.
    void setLaunchAtLogin(bool on);

    [[nodiscard]] bool onlyOneLeft() const;
    [[nodiscard]] bool edgeTabLocked() const;
    [[nodiscard]] bool trayIconLocked() const;
    [[nodiscard]] bool taskbarLocked() const;

    [[nodiscard]] bool x11Session() const;
    [[nodiscard]] bool waylandSession() const;
    [[nodiscard]] bool accessibilityBusOn() const { return m_busOn; }
    [[nodiscard]] QString sessionStatus() const;
    // Why the edge tab or the selection button is off in this session, empty where it works.
    [[nodiscard]] QString edgeTabStatus() const;
    [[nodiscard]] QString selectionButtonStatus() const;
    [[nodiscard]] QString busStatus() const;
    // On Wayland: whether the desktop takes Scrivlo's shortcuts (the GlobalShortcuts portal); empty on X11.
    [[nodiscard]] QString shortcutsStatus() const;
    // On Wayland: the desktop was asked and offers no GlobalShortcuts portal.
    [[nodiscard]] bool shortcutsMissing() const;
    // On Wayland without that portal: how to bind `scrivlo trigger N` in the desktop's own settings; else empty.
    [[nodiscard]] QString triggerHelp() const;
    // On Wayland: whether the desktop offers the keyboard for pasting (the RemoteDesktop portal); empty on X11.
    [[nodiscard]] QString pasteStatus() const;
    // The "Typing into other apps" permission: shown on Wayland where the desktop offers it, with "Allow
    // Typing…" until it is allowed.
    [[nodiscard]] bool typingShown() const;
    [[nodiscard]] bool typingAllowed() const;
    [[nodiscard]] bool canAllowTyping() const;
    // "Allow Typing…": asks the desktop now rather than at the first paste.
    Q_INVOKABLE void allowTyping();
    [[nodiscard]] bool canOpenAccessibilitySettings() const;
    [[nodiscard]] static QUrl accessibilityHelpUrl();
    // "Allow…" and "Open Settings…": turns the accessibility bus on and opens the desktop's settings, or
    // the help page where the desktop has none Scrivlo knows.
    Q_INVOKABLE void openAccessibilitySettings();

    [[nodiscard]] static QString version();
    [[nodiscard]] static QUrl supportUrl();
    [[nodiscard]] static QUrl privacyUrl();
    [[nodiscard]] static QUrl contactUrl();
    [[nodiscard]] static QString contactText();

    // "Check for updates" and "Take the tour": the app does them.
    Q_INVOKABLE void checkForUpdates() { Q_EMIT updateCheckRequested(); }
    Q_INVOKABLE void takeTour() { Q_EMIT tourRequested(); }

Q_SIGNALS:
    void launchAtLoginChanged();
    void presenceChanged();
    void accessibilityBusOnChanged();
    void capabilitiesChanged();
    void updateCheckRequested();
    void tourRequested();
    // A page to open in the browser (the accessibility help).
    void openUrlRequested(const QUrl &url);

private:
    [[nodiscard]] int presenceCount() const;
    [[nodiscard]] QCoro::Task<> readBus();
    [[nodiscard]] QCoro::Task<> readCapabilities();
    [[nodiscard]] QCoro::Task<> askToType();

    AppSettings &m_settings;
    LoginItem &m_loginItem;
    AccessibilitySetup &m_accessibility;
    const WindowTypes &m_windowTypes;
    bool m_launchAtLogin = false;
    bool m_busOn = false;
    DesktopSession::Capabilities m_offered;
    bool m_offeredKnown = false;
    AccessibilitySetup::Typing m_typing = AccessibilitySetup::Typing::NotNeeded;
};
