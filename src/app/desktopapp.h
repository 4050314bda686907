#pragma once

#include "core/updatechecker.h"
#include "desktop/accountsettingscontroller.h"
#include "desktop/aisettingscontroller.h"
#include "desktop/appmodel.h"
#include "desktop/authviewmodel.h"
#include "desktop/cardscontroller.h"
#include "desktop/desktoppresenter.h"
#include "desktop/dropboxcontroller.h"
#include "desktop/generalsettingscontroller.h"
#include "desktop/hotkeys.h"
#include "desktop/hudcontroller.h"
#include "desktop/onboardingcontroller.h"
#include "desktop/phonesettingscontroller.h"
#include "desktop/promptlistmodel.h"
#include "desktop/settingswindowcontroller.h"
#include "desktop/sidebarcontroller.h"
#include "desktop/sidebarviewmodel.h"
#include "desktop/statscontroller.h"
#include "desktop/textbridge.h"
#include "desktop/tourcontent.h"
#include "desktop/windowmanager.h"
#include "files/filemodel.h"
#include "files/helperfiletools.h"
#include "platform/linux/linuxaccessibilitysetup.h"
#include "platform/linux/linuxplatform.h"
#include "platform/xdgautostartentry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickView>

#include <memory>

class DBusApplication;
class MouseWays;
class QMenu;
class QSystemTrayIcon;
class Services;

// The desktop agent: the platform back ends, the panels and windows with their views, the application
// model, the hot keys and the tray icon, put together and launched in order.
class DesktopApp : public QObject
{
    Q_OBJECT

public:
    explicit DesktopApp(Services &services, QObject *parent = nullptr);
    ~DesktopApp() override;

    // The launch sequence; `showRequested` is the "--show" of the command line.
    [[nodiscard]] QCoro::Task<> launch(bool showRequested);
    // A later launch of the program, handed over with its arguments; the answer tells the agent's state.
    QJsonObject handleLaunch(const QStringList &arguments);
    // What a desktop shortcut or the desktop itself asks for, over D-Bus or `scrivlo trigger`:
    // "show-sidebar", "toggle-sidebar" (as its hot key does), "run-prompt" with a 1-based position (as
    // Ctrl+Alt+N does), "settings" with an optional tab and "tour". False for an unknown action or an
    // unusable parameter.
    bool performAction(const QString &action, const QVariant &parameter);

private:
    void showForLaterLaunch();
    void buildTray();
    [[nodiscard]] QCoro::Task<> checkForUpdates();
    [[nodiscard]] QCoro::Task<> accountChanged();
    // What the agent does once somebody is signed in: the tour if it was never finished, then the account's
    // start, and the prompts kept fresh from then on.
    [[nodiscard]] QCoro::Task<> didSignIn();
    void exposeToViews();
    // Light or dark as the desktop prefers, translucent panels where a compositor blends them.
    void followDesktopLook();
    void showUpdate(const QString &text, const std::optional<UpdateInfo> &update);
    void applyPresence();
    [[nodiscard]] QWindow *makeWindow(WindowManager::Kind kind, const std::optional<Prompt> &prompt);
    [[nodiscard]] QWindow *makeTourWindow();
    // What a window made goes with it: its compiled views, and the freed heap back to the system.
    void releaseAfterWindow();
    // The visible area of the screen the user works on, else of the main screen.
    [[nodiscard]] std::optional<QRect> workingArea();
    [[nodiscard]] QJsonObject state() const;
    [[nodiscard]] QJsonObject fileState() const;
    // The tray menu's items with the keys each shows.
    [[nodiscard]] QJsonArray trayMenuState() const;

    Services &m_services;
    LinuxPlatform m_platform;
    TextBridge m_bridge;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickView> m_sidebarView;
    std::unique_ptr<QQuickView> m_hudView;
    SidebarController m_sidebar;
    HudController m_hud;
    WindowManager m_windows;
    SettingsWindowController m_settingsWindow;
    TourContent m_tourContent;
    OnboardingController m_onboarding;
    DesktopPresenter m_presenter;
    AppModel m_model;
    PromptListModel m_promptList;
    CardsController m_cards;
    SidebarViewModel m_sidebarModel;
    AuthViewModel m_authView;
    HotKeys m_hotkeys;
    LinuxAccessibilitySetup m_accessibilitySetup;
    XdgAutostartEntry m_autostart;
    GeneralSettingsController m_generalPane;
    AiSettingsController m_aiPane;
    StatsController m_statsPane;
    PhoneSettingsController m_phonePane;
    AccountSettingsController m_accountPane;
    HelperFileTools m_fileTools;
    FileModel m_files;
    DropBoxController m_dropBox;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<DBusApplication> m_dbus;
    std::unique_ptr<MouseWays> m_mouseWays; // the selection button and the edge tabs, where X11 allows them
    bool m_launched = false;
};
