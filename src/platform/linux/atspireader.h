#pragma once

#include "platform/accessibilityreader.h"

#include <QString>

#include <functional>

class QDBusConnection;
class QDeadlineTimer;

// Accessibility through AT-SPI2: the focused object of a process, its selected text, whether it is a
// password field, and where the selection, the object and its window are on screen.
//
// Spoken directly on the accessibility bus with asynchronous QtDBus calls, each awaited: the event loop
// runs on while an application takes its time, and a hung one costs the read's time-out, no more (every call
// may only wait for what is left of it). libatspi is not used: its calls block, and it attaches its private
// connections to GTK applications to the GUI thread's main context, so no thread of ours could own it.
class AtspiReader : public AccessibilityReader
{
public:
    // `canType` tells whether synthetic input reaches other applications (XTest on X11, the desktop portal's
    // keyboard on Wayland); without it, only an X11 display counts.
    explicit AtspiReader(std::function<bool()> canType = {});

    [[nodiscard]] bool isTrusted() const override;
    // On Wayland too: the accessibility bus is the compositor's business no more than on X11.
    [[nodiscard]] bool canRead() const override;
    [[nodiscard]] QCoro::Task<std::optional<FocusedText>> focused(qint64 pid,
                                                                  std::chrono::milliseconds timeout) override;
    void requestTrust() override;

private:
    std::function<bool()> m_canType;
    // The accessibility bus, connected on first use and again after it went away.
    [[nodiscard]] static QCoro::Task<std::optional<QDBusConnection>> connection(QDeadlineTimer deadline);
};
