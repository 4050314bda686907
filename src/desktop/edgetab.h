#pragma once

#include "desktop/edgetabwindow.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class AppSettings;
class AppState;
class Screens;
class SidebarController;

// A faint tab on the right edge of every screen that opens the sidebar there and can be dragged along the
// edge; the position, shared by all screens, is remembered. The tabs follow the screens, the showEdgeTab
// and edgeTabOpacity settings, and the sidebar, which covers the tab of its own screen.
class EdgeTab : public QObject
{
    Q_OBJECT

public:
    static constexpr double defaultPosition = 0.62;
    static constexpr std::chrono::milliseconds introSettle{800};
    static constexpr std::chrono::milliseconds opacitySettle{250};

    struct Parts
    {
        AppSettings &settings;
        AppState &state;
        Screens &screens;
        SidebarController &sidebar;
    };
    // Builds the window of a new tab; the tab owns it.
    using PanelFactory = std::function<QWindow *(EdgeTabWindow *)>;

    EdgeTab(Parts parts, PanelFactory makePanel, QObject *parent = nullptr);
    ~EdgeTab() override;

    // Brings the tabs in line with the screens, the setting and the sidebar.
    void update();
    // New tabs for the screens as they are now.
    void rebuild();
    // Every tab fully opaque for `duration`, then fading to the resting opacity.
    void introduce(std::chrono::milliseconds duration);
    // Moves every tab by `up` pixels (negative: down) as measured on `screen`.
    void drag(qreal up, int screen);
    // The tabs that are not expanded fade to a changed resting opacity.
    void settleAll(std::chrono::milliseconds duration);

    [[nodiscard]] const std::vector<std::unique_ptr<EdgeTabWindow>> &tabs() const { return m_tabs; }
    [[nodiscard]] bool introducing() const;
    // The stored position, 0 (bottom) … 1 (top).
    [[nodiscard]] double position() const;
    [[nodiscard]] QRect visibleArea(int screen) const;
    [[nodiscard]] double restingOpacity() const;
    [[nodiscard]] QPoint pointer() const;
    void openSidebar(int screen);

private:
    void makeTabs();

    Parts m_parts;
    PanelFactory m_makePanel;
    std::vector<std::unique_ptr<EdgeTabWindow>> m_tabs;
    QDateTime m_introUntil;
    QTimer m_introEnd;
};
