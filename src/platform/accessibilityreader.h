#pragma once

#include <QCoro/QCoroTask>
#include <QRect>
#include <QString>

#include <chrono>
#include <optional>

// What accessibility reports about the focused object of a process. Rectangles are global screen
// coordinates, origin at the top left.
struct FocusedText
{
    std::optional<QString> selectedText;
    bool secure = false; // a password field
    bool embedsObjects = false; // the selection holds objects (U+FFFC) in place of their text, and is not given
    std::optional<QRect> selectionRect; // of the selected range
    std::optional<QRect> elementRect; // of the focused object
    std::optional<QRect> windowRect; // of its window
};

class AccessibilityReader
{
public:
    virtual ~AccessibilityReader() = default;
    // Whether synthetic input can reach other applications at all.
    [[nodiscard]] virtual bool isTrusted() const = 0;
    // Whether other applications' selections can be read, which on some desktops (Wayland) works where
    // nothing can be typed into them.
    [[nodiscard]] virtual bool canRead() const { return isTrusted(); }
    // Nothing when accessibility is off, when `pid` is Scrivlo's own process, or when the process does not
    // answer within `timeout`. The event loop keeps running meanwhile.
    [[nodiscard]] virtual QCoro::Task<std::optional<FocusedText>> focused(qint64 pid, std::chrono::milliseconds timeout)
        = 0;
    virtual void requestTrust() = 0;
};
