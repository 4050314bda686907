#pragma once

#include <QCoro/QCoroTask>
#include <QImage>

// Lets the user capture a part of the screen: a rectangle dragged over a still image of every screen, or the
// desktop's own screenshot tool.
class ScreenshotPicker
{
public:
    struct Capture
    {
        bool started = false; // false: no way to capture could run
        QImage image; // null when the user cancelled
    };

    virtual ~ScreenshotPicker() = default;
    [[nodiscard]] virtual QCoro::Task<Capture> pick() = 0;
};
