#pragma once

#include "platform/accessibilityreader.h"

// Accessibility through AT-SPI2: the focused object of a process, its selected text, whether it is a
// password field, and where the selection, the object and its window are on screen. Each D-Bus call is
// bounded by the time-out given, so the event loop is never held longer than that.
class AtspiReader : public AccessibilityReader
{
public:
    AtspiReader();

    // Synthetic input reaches other applications on an X11 display (XTest), not on bare Wayland.
    [[nodiscard]] bool isTrusted() const override;
    [[nodiscard]] std::optional<FocusedText> focused(qint64 pid, std::chrono::milliseconds timeout) override;
    void requestTrust() override;

private:
    bool m_started = false;
};
