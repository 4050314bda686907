#pragma once

#include "platform/accessibilityreader.h"

#include <memory>

class AtspiThread;

// Accessibility through AT-SPI2: the focused object of a process, its selected text, whether it is a
// password field, and where the selection, the object and its window are on screen.
//
// libatspi only makes blocking D-Bus calls, and an application that hangs (stopped, busy, deadlocked) makes
// each of them wait for its time-out. So every libatspi call happens on one worker thread, shared by all
// readers of the process, which owns libatspi's connection and main context (libatspi keeps global state and
// is not thread-safe); a read is posted to it and its result awaited on the calling thread, whose event loop
// keeps running. A read is bounded as a whole by its time-out, including the time it waited behind another.
class AtspiReader : public AccessibilityReader
{
public:
    AtspiReader();
    ~AtspiReader() override;

    // Synthetic input reaches other applications on an X11 display (XTest), not on bare Wayland.
    [[nodiscard]] bool isTrusted() const override;
    [[nodiscard]] QCoro::Task<std::optional<FocusedText>> focused(qint64 pid,
                                                                  std::chrono::milliseconds timeout) override;
    void requestTrust() override;

private:
    std::shared_ptr<AtspiThread> m_thread;
};
