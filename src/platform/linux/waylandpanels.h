#pragma once

#include "platform/windowtypes.h"

#include <QObject>

#include <cstdint>

struct org_kde_plasma_shell;
struct wl_registry;

// Panels on a Wayland desktop. Where the compositor lets clients describe their windows (KDE's plasma shell,
// which KWin offers every client), each panel's surface gets a role (the sidebar and edge tab a panel that
// windows go below, the heads-up message a notification) and the position Scrivlo gives its window, and it takes
// the keyboard only while the user types into it. Elsewhere panels stay ordinary windows that the compositor
// places, and placesPanels() says so.
//
// The surface belongs to Qt's own Wayland connection, so the protocol is spoken there, on its default event
// queue. Qt makes a new surface for each showing of a window; each one is described before its first frame.
class WaylandPanels : public QObject, public WindowTypes
{
    Q_OBJECT

public:
    // Asks Qt's connection for the compositor's plasma shell; nothing happens outside a Wayland session.
    WaylandPanels();
    ~WaylandPanels() override;

    void makePanel(QWindow &window, Kind kind) override;
    void setTakesKeyboard(QWindow &window, bool takes) override;
    [[nodiscard]] bool placesPanels() const override;

private:
    friend class WaylandPanel;
    static void announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);

    wl_registry *m_registry = nullptr;
    org_kde_plasma_shell *m_shell = nullptr;
    uint32_t m_shellVersion = 0;
};
