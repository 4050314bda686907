#include "desktop/edgetab.h"

#include "core/appsettings.h"
#include "core/appstate.h"
#include "desktop/sidebarcontroller.h"
#include "platform/screens.h"

#include <algorithm>

EdgeTab::EdgeTab(Parts parts, PanelFactory makePanel, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_makePanel(std::move(makePanel))
{
    // The sidebar covers the tab of its screen; the settings apply at once.
    connect(&parts.sidebar, &SidebarController::visibleChanged, this, &EdgeTab::update);
    connect(&parts.sidebar, &SidebarController::screenChanged, this, &EdgeTab::update);
    connect(&parts.settings, &AppSettings::showEdgeTabChanged, this, &EdgeTab::update, Qt::QueuedConnection);
    connect(
        &parts.settings, &AppSettings::edgeTabOpacityChanged, this, [this] { settleAll(opacitySettle); },
        Qt::QueuedConnection);
    m_introEnd.setSingleShot(true);
    connect(&m_introEnd, &QTimer::timeout, this, [this] {
        for (const auto &tab : m_tabs)
            if (!tab->expanded())
                tab->settle(introSettle);
    });
}

EdgeTab::~EdgeTab() = default;

void EdgeTab::makeTabs()
{
    m_tabs.clear(); // each tab closes its window
    const int count = int(m_parts.screens.availableGeometries().size());
    for (int screen = 0; screen < count; ++screen) {
        auto tab = std::make_unique<EdgeTabWindow>(*this, screen);
        // The view binds to the tab, so its window is made once the tab exists.
        if (m_makePanel)
            tab->setPanel(m_makePanel(tab.get()));
        m_tabs.push_back(std::move(tab));
    }
}

void EdgeTab::rebuild()
{
    makeTabs();
    update();
}

void EdgeTab::update()
{
    if (m_tabs.size() != size_t(m_parts.screens.availableGeometries().size()))
        makeTabs();
    const SidebarController &sidebar = m_parts.sidebar;
    for (const auto &tab : m_tabs) {
        // The sidebar covers the tab of its own screen only.
        const bool covered = sidebar.isVisible() && (!sidebar.screen() || *sidebar.screen() == tab->screen());
        if (m_parts.settings.showEdgeTab() && !covered)
            tab->show();
        else
            tab->orderOut();
    }
}

void EdgeTab::introduce(std::chrono::milliseconds duration)
{
    m_introUntil = QDateTime::currentDateTimeUtc().addMSecs(duration.count());
    update();
    m_introEnd.start(duration);
}

bool EdgeTab::introducing() const
{
    return m_introUntil.isValid() && QDateTime::currentDateTimeUtc() < m_introUntil;
}

double EdgeTab::position() const
{
    // A hand-edited value outside the edge would put the tab off the screen.
    return std::clamp(m_parts.state.edgeTabPosition(), 0.0, 1.0);
}

QRect EdgeTab::visibleArea(int screen) const
{
    return m_parts.screens.availableGeometries().value(screen);
}

double EdgeTab::restingOpacity() const
{
    return m_parts.settings.edgeTabOpacity();
}

QPoint EdgeTab::pointer() const
{
    return m_parts.screens.pointer();
}

void EdgeTab::drag(qreal up, int screen)
{
    const int travel = visibleArea(screen).height() - EdgeTabWindow::size.height();
    if (travel <= 0)
        return; // a screen too low for the tab to move on
    m_parts.state.setEdgeTabPosition(std::clamp(position() + up / travel, 0.0, 1.0));
    for (const auto &tab : m_tabs)
        tab->place();
}

void EdgeTab::settleAll(std::chrono::milliseconds duration)
{
    for (const auto &tab : m_tabs)
        if (!tab->expanded())
            tab->settle(duration);
}

void EdgeTab::openSidebar(int screen)
{
    m_parts.sidebar.show(QStringLiteral("edge_tab"), screen);
}
