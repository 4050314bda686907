#pragma once

#include "desktop/hudcontroller.h"
#include "desktop/presenter.h"
#include "desktop/sidebarcontroller.h"
#include "desktop/windowmanager.h"

// The run's presenter on the desktop: the sidebar panel, the heads-up panel and the windows.
class DesktopPresenter : public Presenter
{
public:
    DesktopPresenter(SidebarController &sidebar, HUDController &hud, WindowManager &windows)
        : m_sidebar(sidebar)
        , m_hud(hud)
        , m_windows(windows)
    { }

    [[nodiscard]] bool sidebarVisible() const override { return m_sidebar.isVisible(); }
    void showSidebar(const QString &source) override { m_sidebar.show(source); }
    void showHud(const HudMessage &message) override { m_hud.show(message); }
    void closeWindows() override { m_windows.closeSettingsAndEditor(); }
    void showTour() override { m_windows.openTour(); }

private:
    SidebarController &m_sidebar;
    HUDController &m_hud;
    WindowManager &m_windows;
};
