#pragma once

class QWindow;

// What kind of window a panel is, for the desktop: Qt's flags cannot say it. A panel stands above other windows,
// is left out of the taskbar and window switching, and does not take the keyboard when shown or clicked, so that
// the user's application stays active.
class WindowTypes
{
public:
    enum class Kind {
        Sidebar, // the sidebar at the screen edge
        Notice, // the heads-up message
        Dock, // small parts that belong to the screen edge (the edge tab), on every workspace
    };

    virtual ~WindowTypes() = default;
    // Call before the window is first shown.
    virtual void makePanel(QWindow &window, Kind kind) = 0;
    // While the user types into a panel it may take the keyboard; afterwards it gives up the right again.
    virtual void setTakesKeyboard(QWindow &window, bool takes) = 0;
    // Whether panels go where Scrivlo places them and stay off the keyboard when shown. Where they cannot (a
    // Wayland compositor without a way for clients to say so), the compositor places them and focuses each on
    // showing, and what would take the keyboard from the user's window is better not shown.
    [[nodiscard]] virtual bool placesPanels() const = 0;
};
