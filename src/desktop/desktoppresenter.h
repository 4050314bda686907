#pragma once

#include "desktop/hudcontroller.h"
#include "desktop/presenter.h"
#include "desktop/sidebarcontroller.h"

// The run's presenter on the desktop: the sidebar panel and the heads-up panel.
class DesktopPresenter : public Presenter
{
public:
    DesktopPresenter(SidebarController &sidebar, HudController &hud)
        : m_sidebar(sidebar)
        , m_hud(hud)
    { }

    [[nodiscard]] bool sidebarVisible() const override { return m_sidebar.isVisible(); }
    void showSidebar(const QString &source) override { m_sidebar.show(source); }
    void showHud(const HudMessage &message) override { m_hud.show(message); }

private:
    SidebarController &m_sidebar;
    HudController &m_hud;
};
