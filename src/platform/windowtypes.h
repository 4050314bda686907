#pragma once

class QWindow;

// Window kinds that Qt's flags cannot ask the window manager for.
class WindowTypes
{
public:
    virtual ~WindowTypes() = default;
    // A dock: above other windows, on every workspace, left out of the taskbar, the pager and window
    // cycling, and kept clear of other windows' shadows. Call before the window is first shown.
    virtual void makeDock(QWindow &window) = 0;
};
