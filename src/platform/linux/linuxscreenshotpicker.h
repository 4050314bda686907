#pragma once

#include "platform/linux/regionpicker.h"
#include "platform/screenshotpicker.h"

// Screen capture on the Linux desktop: the own region picker where X11 lets a program see every screen, else
// the desktop portal's interactive screenshot (Wayland, sandboxes).
class LinuxScreenshotPicker : public ScreenshotPicker
{
public:
    explicit LinuxScreenshotPicker(bool x11);
    [[nodiscard]] QCoro::Task<Capture> pick() override;

private:
    [[nodiscard]] QCoro::Task<Capture> pickWithPortal();

    bool m_x11;
    RegionPicker m_picker;
};
