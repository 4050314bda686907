#include "app/desktopapp.h"

#include "app/mouseways.h"
#include "app/services.h"
#include "core/config.h"
#include "core/log.h"
#include "desktop/appiconprovider.h"
#include "desktop/dialogview.h"
#include "desktop/fileimageprovider.h"
#include "desktop/maskedtextaccessible.h"
#include "desktop/panelview.h"
#include "desktop/prompteditor.h"
#include "desktop/qmlforeign.h"
#include "desktop/qrcode.h"
#include "desktop/theme.h"
#include "platform/linux/dbusapplication.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QQuickItem>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <malloc.h>

namespace {

const QUrl kViews(QStringLiteral("qrc:/Scrivlo/Ui/shell/"));
constexpr QSize kEditorSize(480, 440);

// The tray icon, drawn in code: a bar with two bands cut out, in the text colour of the desktop theme.
QIcon trayIcon(const QColor &color)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(18 * scale, 18 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(6, 1.5, 6.5, 15), 1.2, 1.2);
        painter.fillPath(bar, color);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRectF(6, 3.6, 6.5, 1.1), Qt::black);
        painter.fillRect(QRectF(6, 13.3, 6.5, 1.1), Qt::black);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

DesktopApp::DesktopApp(Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_platform(TokenStore{[&services] { return services.state.keyboardRestoreToken(); },
                            [&services](const QString &token) { services.state.setKeyboardRestoreToken(token); }})
    , m_bridge({m_platform.windows(), m_platform.input(), m_platform.modifiers(), m_platform.clipboard(),
                m_platform.accessibility(), m_platform.screens(), m_platform.primary()},
               services.settings)
    , m_sidebarView(PanelView::make(m_engine))
    , m_sidebar({m_bridge, m_platform.screens(), services.prompts, services.settings, services.state,
                 services.analytics, m_platform.windowTypes()},
                m_sidebarView.get())
    , m_hud(m_bridge, m_platform.screens(), m_platform.windowTypes(),
            [this](HudController *) {
                m_hudView.reset(PanelView::make(m_engine, Qt::WindowTransparentForInput));
                m_platform.windowTypes().makePanel(*m_hudView, WindowTypes::Kind::Notice);
                if (Theme::instance().translucent())
                    m_platform.look().blurBehind(m_hudView.get());
                m_hudView->setSource(kViews.resolved(QUrl(QStringLiteral("Hud.qml"))));
                return m_hudView.get();
            })
    , m_windows(
          services.analytics,
          [this](WindowManager::Kind kind, const std::optional<Prompt> &prompt) { return makeWindow(kind, prompt); })
    , m_settingsWindow(m_windows)
    , m_tourContent({services.auth, services.prompts,
                     QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation),
                     [this] { m_bridge.requestTrust(); }})
    , m_onboarding({m_windows, services.settings, services.analytics, [this] { return workingArea(); },
                    [this](const QString &source) { m_sidebar.show(source); }})
    , m_presenter(m_sidebar, m_hud)
    , m_model(
          {services.settings, services.auth, services.prompts, services.ai, m_bridge, services.analytics, m_presenter})
    , m_promptList(services.prompts, m_model)
    , m_cards({m_model, m_platform.clipboard(), [this] { m_settingsWindow.open(SettingsWindowController::Tab::AI); }})
    , m_sidebarModel({m_model, services.prompts, m_promptList, services.settings, services.usage, services.analytics,
                      [this](const std::optional<Prompt> &prompt) { m_windows.openEditor(prompt); },
                      [this](SidebarViewModel::SettingsTab tab) {
                          m_settingsWindow.open(tab == SidebarViewModel::SettingsTab::AI
                                                    ? SettingsWindowController::Tab::AI
                                                    : SettingsWindowController::Tab::General);
                      },
                      [this] { m_onboarding.show(); }, [this] { m_sidebar.hide(); },
                      [this] { m_bridge.requestTrust(); }, [this] { m_sidebar.endTyping(); }})
    , m_authView({services.auth, services.analytics, [this] { return didSignIn(); }})
    , m_hotkeys(m_platform.hotKeys())
    , m_accessibilitySetup(m_platform.waylandKeyboard())
    , m_autostart(Config::appId(), QCoreApplication::applicationFilePath())
    , m_generalPane(services.settings, m_autostart, m_accessibilitySetup, m_platform.windowTypes())
    , m_aiPane({services.settings, services.keychain, services.ai, services.usage, services.analytics})
    , m_statsPane(services.usage)
    , m_phonePane(services.auth, m_platform.clipboard())
    , m_accountPane({services.auth, services.accounts, services.analytics})
    , m_files({services.settings, services.ai, services.analytics, m_fileTools})
    , m_dropBox({m_files, services.prompts, m_platform.clipboard(), m_bridge, m_platform.fileDialogs(),
                 m_platform.screenshots(), [this] { m_sidebar.hide(); },
                 [this](const QString &source) { m_sidebar.show(source); }})
{
    // Before any view makes a field: hidden text stays hidden from other programs on the accessibility bus.
    MaskedTextAccessible::install();
    connect(&m_sidebar, &SidebarController::tipDue, &m_model,
            [this](const QString &text) { m_model.setNotice(Notice::info(text)); });
    connect(&services.accounts, &AccountManager::forgotten, this, [this] {
        m_model.reset();
        m_windows.closeSettingsAndEditor();
    });
    // What could not be kept on this computer is said where the user looks.
    const auto tell = [this](const QString &text) { m_model.setNotice(Notice::error(text)); };
    connect(&services.settings, &AppSettings::writeFailed, &m_model, tell);
    connect(&services.prompts, &PromptStore::cacheWriteFailed, &m_model, tell);

    connect(&m_generalPane, &GeneralSettingsController::updateCheckRequested, this,
            [this] { Log::detach(checkForUpdates(), "The update check", lcApp()); });
    connect(&m_generalPane, &GeneralSettingsController::tourRequested, &m_onboarding, &OnboardingController::show);
    connect(&m_generalPane, &GeneralSettingsController::openUrlRequested, this,
            [](const QUrl &url) { QDesktopServices::openUrl(url); });

    exposeToViews();
    followDesktopLook();

    m_platform.windowTypes().makePanel(*m_sidebarView, WindowTypes::Kind::Sidebar);
    m_sidebarView->setSource(kViews.resolved(QUrl(QStringLiteral("Sidebar.qml"))));
}

DesktopApp::~DesktopApp() = default;

void DesktopApp::exposeToViews()
{
    QmlInstance<AppSettings>::setQmlInstance(&m_services.settings);
    QmlInstance<AuthService>::setQmlInstance(&m_services.auth);
    QmlInstance<PromptStore>::setQmlInstance(&m_services.prompts);
    QmlInstance<UsageService>::setQmlInstance(&m_services.usage);
    AppModel::setQmlInstance(&m_model);
    PromptListModel::setQmlInstance(&m_promptList);
    CardsController::setQmlInstance(&m_cards);
    SidebarViewModel::setQmlInstance(&m_sidebarModel);
    AuthViewModel::setQmlInstance(&m_authView);
    SidebarController::setQmlInstance(&m_sidebar);
    HudController::setQmlInstance(&m_hud);
    SettingsWindowController::setQmlInstance(&m_settingsWindow);
    GeneralSettingsController::setQmlInstance(&m_generalPane);
    AiSettingsController::setQmlInstance(&m_aiPane);
    StatsController::setQmlInstance(&m_statsPane);
    PhoneSettingsController::setQmlInstance(&m_phonePane);
    AccountSettingsController::setQmlInstance(&m_accountPane);
    TourContent::setQmlInstance(&m_tourContent);
    OnboardingController::setQmlInstance(&m_onboarding);
    DropBoxController::setQmlInstance(&m_dropBox);
    m_engine.addImageProvider(QStringLiteral("qr"), new QrImageProvider); // the engine owns them
    m_engine.addImageProvider(QStringLiteral("appicon"), new AppIconProvider);
    m_engine.addImageProvider(QStringLiteral("files"), new FileImageProvider(m_files));
    m_engine.addImportPath(QStringLiteral("qrc:/"));
}

void DesktopApp::followDesktopLook()
{
    DesktopLook &look = m_platform.look();
    // SCRIVLO_COLOR_SCHEME=light|dark overrides the desktop, for screenshots and for desktops that say nothing.
    const QByteArray forced = qgetenv("SCRIVLO_COLOR_SCHEME");
    const auto apply = [&look, forced] {
        Theme::Scheme scheme = Theme::Scheme::System;
        if (forced == "dark" || (forced.isEmpty() && look.colorScheme() == DesktopLook::Scheme::Dark))
            scheme = Theme::Scheme::Dark;
        else if (forced == "light" || (forced.isEmpty() && look.colorScheme() == DesktopLook::Scheme::Light))
            scheme = Theme::Scheme::Light;
        Theme::instance().applyScheme(scheme);
    };
    apply();
    connect(&look, &DesktopLook::changed, this, apply);
    Theme::instance().setTranslucent(look.compositing());
    if (look.compositing())
        look.blurBehind(m_sidebarView.get());
}

QWindow *DesktopApp::makeWindow(WindowManager::Kind kind, const std::optional<Prompt> &prompt)
{
    if (kind == WindowManager::Kind::Tour)
        return makeTourWindow();
    if (kind == WindowManager::Kind::Settings) {
        auto *view = new DialogView(&m_engine, DialogView::Keys::Close);
        view->setSource(QUrl(QStringLiteral("qrc:/Scrivlo/Ui/settings/SettingsWindow.qml")));
        view->fitContent();
        connect(view, &QObject::destroyed, this, &DesktopApp::releaseAfterWindow);
        return view;
    }
    // The prompt editor, whose Escape is its own Cancel; the form lives as long as its window.
    auto *view = new DialogView(&m_engine, DialogView::Keys::LeaveToContent);
    auto *editor = new PromptEditor(m_services.prompts, m_services.analytics, prompt, view);
    view->setInitialProperties({{QStringLiteral("editor"), QVariant::fromValue(editor)}});
    // One size for a new and an edited prompt, whatever its texts wrap to: a view sized to its content took
    // the size of the first layout, before the hint wrapped, and cut the form's last row.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/Scrivlo/Ui/editor/PromptEditorWindow.qml")));
    view->setMinimumSize(kEditorSize);
    view->setMaximumSize(kEditorSize);
    view->resize(kEditorSize);
    connect(editor, &PromptEditor::closeRequested, view, &QWindow::close);
    return view;
}

QWindow *DesktopApp::makeTourWindow()
{
    m_tourContent.refresh(); // apps installed since the last opening show too
    auto *view = new QQuickView(&m_engine, nullptr);
    view->setFlags(DialogView::fixedSizeFlags());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/Scrivlo/Ui/tour/TourWindow.qml")));
    view->setMinimumSize(OnboardingController::kSize);
    view->setMaximumSize(OnboardingController::kSize);
    view->resize(OnboardingController::kSize);
    connect(view, &QObject::destroyed, this, &DesktopApp::releaseAfterWindow);
    return view;
}

void DesktopApp::releaseAfterWindow()
{
    // Once the deferred deletions are done (a window announces its end before its views are deleted, when
    // they would still hold what they compiled), the freed heap goes back to the system: these windows are
    // opened seldom, and their memory would otherwise stay with the agent for good.
    QTimer::singleShot(500, this, [this] {
        m_engine.collectGarbage();
        m_engine.trimComponentCache();
        malloc_trim(0);
    });
}

std::optional<QRect> DesktopApp::workingArea()
{
    const QList<QRect> areas = m_platform.screens().availableGeometries();
    if (const int working = m_bridge.workingScreen(); working >= 0 && working < areas.size())
        return areas[working];
    if (const int primary = m_platform.screens().primary(); primary >= 0 && primary < areas.size())
        return areas[primary];
    return std::nullopt;
}

QCoro::Task<> DesktopApp::checkForUpdates()
{
    QString text;
    std::optional<UpdateInfo> update;
    try {
        update = co_await m_services.updates.check();
        text = update
            ? QStringLiteral("Scrivlo %1 is available. You have %2.").arg(update->version, Config::appVersion())
            : QStringLiteral("Scrivlo %1 is the newest version.").arg(Config::appVersion());
    } catch (const std::exception &error) {
        text = describeError(error);
    }
    showUpdate(text, update);
}

void DesktopApp::showUpdate(const QString &text, const std::optional<UpdateInfo> &update)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Scrivlo"), text, QMessageBox::Close);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A message is as big as its text: nothing to resize, maximize or minimize.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (update && !update->page.isEmpty()) {
        QPushButton *open = box->addButton(QStringLiteral("Get It"), QMessageBox::AcceptRole);
        connect(open, &QPushButton::clicked, box, [page = update->page] { QDesktopServices::openUrl(page); });
    }
    box->show();
    box->setFixedSize(box->size()); // the window manager's own rule for a window without a maximize button
    box->raise();
    box->activateWindow();
}

QCoro::Task<> DesktopApp::launch(bool showRequested)
{
    buildTray();
    // X11 grabs the keys itself; on Wayland the desktop's portal takes them (or says it can't, in the log and
    // the General pane).
    if (m_platform.hasX11() || m_platform.backend() == DesktopSession::Backend::Wayland) {
        m_hotkeys.registerAll(
            {[this] { m_sidebar.toggle(QStringLiteral("hotkey")); }, [this](int index) { m_model.runPrompt(index); }});
    } else {
        std::fprintf(stderr, "scrivlo: global shortcuts need an X11 or Wayland session; use the sidebar instead.\n");
    }
    applyPresence();
    // The edge tab needs a place at the screen edge; the selection button, X11's view of the mouse (it stays off
    // on Wayland, the reason in the General pane).
    if (m_platform.hasX11()
        || (m_platform.backend() == DesktopSession::Backend::Wayland && m_platform.windowTypes().placesPanels())) {
        m_mouseWays = std::make_unique<MouseWays>(MouseWays::Parts{m_services, m_platform, m_engine, m_bridge, m_model,
                                                                   m_promptList, m_presenter, m_sidebar});
        m_mouseWays->start();
    }
    connect(&m_services.updates, &UpdateChecker::updateAvailable, this, [this](const UpdateInfo &update) {
        if (m_tray->isVisible())
            m_tray->showMessage(QStringLiteral("Scrivlo %1 is available").arg(update.version),
                                QStringLiteral("Choose Check for Updates… in the Scrivlo menu to get it."));
        else
            showUpdate(
                QStringLiteral("Scrivlo %1 is available. You have %2.").arg(update.version, Config::appVersion()),
                update);
    });
    m_services.updates.start();
    // The stored session comes from the keyring, which may first ask to be unlocked: the tray and the hot
    // keys are there already meanwhile.
    co_await m_services.auth.restore();
    m_services.analytics.log(QStringLiteral("app_open"));
    if (m_services.auth.user())
        Log::detach(didSignIn(), "The signed-in start", lcApp());

    AppState &state = m_services.state;
    if (state.didLaunchBefore()) {
        if (showRequested)
            m_sidebar.show(QStringLiteral("reopen"));
    } else {
        state.setDidLaunchBefore(true);
        m_sidebar.show(QStringLiteral("first_run"));
        if (!m_bridge.isTrusted())
            m_bridge.requestTrust();
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !state.trayMissingTold()) {
        // Without a tray the sidebar is the way in: said once.
        state.setTrayMissingTold(true);
        m_sidebar.show(QStringLiteral("other"));
        m_model.setNotice(Notice::info(QStringLiteral(
            "Your desktop has no system tray, so Scrivlo lives in this sidebar. Press Ctrl+Alt+Space in any app to "
            "show or hide it.")));
    }
    if (const QString notice = m_services.settings.setAsideNotice(); !notice.isEmpty()) {
        m_sidebar.show(QStringLiteral("other"));
        m_model.setNotice(Notice::error(notice));
    }
    // On the session bus once it can act: activation is a later launch, actions do as above.
    m_dbus = std::make_unique<DBusApplication>(
        Config::appId(), [this] { showForLaterLaunch(); },
        [this](const QString &action, const QVariant &parameter) { return performAction(action, parameter); });
    if (!m_dbus->registerOnSessionBus())
        qCInfo(lcApp) << "Not on the session bus: scrivlo trigger reaches this agent over its socket.";
    m_launched = true;
}

void DesktopApp::buildTray()
{
    m_menu = std::make_unique<QMenu>();
    // Only keys that work everywhere are shown: the tray menu is opened from outside Scrivlo's windows, where
    // Ctrl+, and Ctrl+Q would reach the user's application instead.
    QAction *toggle = m_menu->addAction(QStringLiteral("Show Sidebar"), this,
                                        [this] { m_sidebar.toggle(QStringLiteral("menu_bar")); });
    toggle->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Space")));
    m_menu->addAction(QStringLiteral("Take the Tour…"), &m_onboarding, &OnboardingController::show);
    m_menu->addAction(QStringLiteral("New Prompt…"), this, [this] { m_windows.openEditor(std::nullopt); });
    m_menu->addAction(QStringLiteral("Stats…"), this,
                      [this] { m_settingsWindow.open(SettingsWindowController::Tab::Stats); });
    m_menu->addAction(QStringLiteral("Settings…"), this,
                      [this] { m_settingsWindow.open(SettingsWindowController::Tab::General); });
    m_menu->addAction(QStringLiteral("Check for Updates…"), this,
                      [this] { Log::detach(checkForUpdates(), "The update check", lcApp()); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Scrivlo"), qApp, &QCoreApplication::quit);

    m_tray = std::make_unique<QSystemTrayIcon>(trayIcon(QApplication::palette().color(QPalette::WindowText)));
    m_tray->setToolTip(QStringLiteral("Scrivlo (Ctrl+Alt+Space)"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_sidebar.toggle(QStringLiteral("menu_bar"));
    });
}

void DesktopApp::applyPresence()
{
    AppSettings &settings = m_services.settings;
    const auto showTray = [this] { m_tray->setVisible(m_services.settings.showTrayIcon()); };
    const auto showInTaskbar = [this] {
        const bool entry = m_services.settings.showInTaskbar();
        m_sidebarView->setFlag(Qt::Tool, !entry);
        // The user's application stays in front.
        if (const auto &app = m_bridge.lastApp(); entry && app && m_platform.windows().isAlive(*app))
            m_platform.windows().activate(*app);
    };
    showTray();
    showInTaskbar();
    connect(&settings, &AppSettings::showTrayIconChanged, this, showTray, Qt::QueuedConnection);
    connect(&settings, &AppSettings::showInTaskbarChanged, this, showInTaskbar, Qt::QueuedConnection);
}

QCoro::Task<> DesktopApp::didSignIn()
{
    if (!m_services.settings.tourDone())
        m_onboarding.show();
    co_await m_services.accounts.start();
    m_services.accounts.keepFresh();
}

QCoro::Task<> DesktopApp::accountChanged()
{
    const bool changed = co_await m_services.auth.reload();
    if (!changed)
        co_return;
    m_services.accounts.forget();
    if (m_services.auth.user())
        co_await didSignIn();
}

bool DesktopApp::performAction(const QString &action, const QVariant &parameter)
{
    if (action == u"run-prompt") {
        bool isNumber = false;
        const int position = parameter.toInt(&isNumber);
        if (!isNumber || position < 1)
            return false;
        m_model.runPrompt(position - 1);
        return true;
    }
    if (action == u"settings") { // optionally with the tab to open, as `--settings=TAB` names it
        const auto tab = parameter.isValid() ? SettingsWindowController::fromRawValue(parameter.toString())
                                             : SettingsWindowController::Tab::General;
        if (!tab)
            return false;
        m_settingsWindow.open(*tab);
        return true;
    }
    if (parameter.isValid() && !parameter.isNull())
        return false; // the other actions take none
    if (action == u"show-sidebar")
        m_sidebar.show(QStringLiteral("reopen"));
    else if (action == u"toggle-sidebar")
        m_sidebar.toggle(QStringLiteral("hotkey"));
    else if (action == u"tour")
        m_onboarding.show();
    else
        return false;
    return true;
}

QJsonObject DesktopApp::handleLaunch(const QStringList &arguments)
{
    // `scrivlo trigger` without a session bus: "--action NAME [PARAMETER]".
    if (arguments.size() >= 2 && arguments.size() <= 3 && arguments.first() == u"--action") {
        QJsonObject answer = state();
        answer.insert(QStringLiteral("acted"),
                      performAction(arguments[1], arguments.size() == 3 ? QVariant(arguments[2]) : QVariant()));
        return answer;
    }
    const auto settings = std::find_if(arguments.begin(), arguments.end(),
                                       [](const QString &arg) { return arg.startsWith(u"--settings"); });
    if (arguments.contains(QStringLiteral("--account-changed")))
        Log::detach(accountChanged(), "Taking up the changed account", lcApp());
    else if (arguments.contains(QStringLiteral("--tour")))
        m_onboarding.show();
    else if (settings != arguments.end())
        m_settingsWindow.open(SettingsWindowController::fromRawValue(settings->section(u'=', 1))
                                  .value_or(SettingsWindowController::Tab::General));
    else if (!arguments.contains(QStringLiteral("--status")))
        showForLaterLaunch();
    return state();
}

void DesktopApp::showForLaterLaunch()
{
    m_sidebar.show(m_services.settings.showInTaskbar() ? QStringLiteral("dock") : QStringLiteral("reopen"));
}

QJsonObject DesktopApp::fileState() const
{
    QJsonObject file;
    if (const auto &item = m_files.item()) {
        file.insert(QStringLiteral("name"), item->name);
        file.insert(QStringLiteral("kind"), FileItem::kindLabel(item->kind));
    }
    file.insert(QStringLiteral("running"), m_files.running().value_or(QString()));
    file.insert(QStringLiteral("error"), m_files.error().value_or(QString()));
    if (const auto &output = m_files.output()) {
        file.insert(QStringLiteral("outputTitle"), m_files.outputTitle());
        file.insert(QStringLiteral("outputIsImage"), output->isImage());
        file.insert(QStringLiteral("output"), output->isImage() ? QString() : output->text);
    }
    return file;
}

QJsonArray DesktopApp::trayMenuState() const
{
    QJsonArray items;
    if (!m_menu)
        return items;
    for (const QAction *action : m_menu->actions()) {
        if (!action->isSeparator())
            items.append(QJsonObject{{QStringLiteral("title"), action->text()},
                                     {QStringLiteral("keys"), action->shortcut().toString()}});
    }
    return items;
}

QJsonObject DesktopApp::state() const
{
    const Notice &notice = m_model.notice();
    return {{QStringLiteral("launched"), m_launched},
            {QStringLiteral("signedIn"), m_services.auth.isSignedIn()},
            {QStringLiteral("backend"), DesktopSession::name(m_platform.backend())},
            {QStringLiteral("prompts"), m_services.prompts.prompts().size()},
            {QStringLiteral("sidebarVisible"), m_sidebar.isVisible()},
            {QStringLiteral("hudShown"), m_hud.isShown()},
            {QStringLiteral("trayIcon"), m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()},
            {QStringLiteral("trayMenu"), trayMenuState()},
            {QStringLiteral("settingsOpen"), m_windows.settingsWindow() != nullptr},
            {QStringLiteral("editorOpen"), m_windows.editorWindow() != nullptr},
            {QStringLiteral("settingsTab"), SettingsWindowController::rawValue(m_settingsWindow.tab())},
            {QStringLiteral("tourOpen"), m_onboarding.isOpen()},
            {QStringLiteral("tourStep"), TourModel::name(m_onboarding.tour()->step())},
            {QStringLiteral("hudText"), m_hud.text()},
            {QStringLiteral("running"), m_model.runningId().value_or(QString())},
            {QStringLiteral("notice"), notice.text},
            {QStringLiteral("outcome"), m_model.outcome() ? m_model.outcome()->toJson() : QJsonObject()},
            {QStringLiteral("file"), fileState()},
            {QStringLiteral("mouse"), m_mouseWays ? m_mouseWays->state() : QJsonObject()}};
}
