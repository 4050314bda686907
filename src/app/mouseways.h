#pragma once

#include "desktop/edgetab.h"
#include "desktop/selectionbutton.h"
#include "platform/screenwatch.h"

#include <QJsonObject>

#include <memory>

class LinuxPlatform;
class QQmlEngine;
class QQuickView;
class Services;

// The two ways into Scrivlo by mouse, put together with their windows: the button beside a fresh selection
// and the tab on the right edge of every screen. Made only where the desktop lets Scrivlo watch other
// applications' input and place its own windows (X11).
class MouseWays
{
public:
    struct Parts
    {
        Services &services;
        LinuxPlatform &platform;
        QQmlEngine &engine;
        TextBridge &bridge;
        AppModel &model;
        QAbstractItemModel &promptList;
        Presenter &presenter;
        SidebarController &sidebar;
    };

    explicit MouseWays(Parts parts);
    ~MouseWays();

    // Starts the mouse watch and shows the tabs, brightly for their first 3 seconds.
    void start();
    // What the tests ask of the running agent: the button's and the tabs' windows.
    [[nodiscard]] QJsonObject state() const;

private:
    [[nodiscard]] QWindow *makeTabPanel(EdgeTabWindow *tab);

    Parts m_parts;
    std::unique_ptr<QQuickView> m_bubbleView;
    SelectionButton m_button;
    EdgeTab m_tabs;
    ScreenWatch m_screens;
};
