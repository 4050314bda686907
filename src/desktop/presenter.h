#pragma once

#include <QString>

#include <optional>

// One heads-up message: a text with a symbol or a spinner, hidden after `autoHide` seconds or kept until
// the next message.
struct HudMessage
{
    QString text;
    QString symbol; // a symbol name such as "checkmark.circle.fill"
    bool spinning = false;
    std::optional<double> autoHide;
    bool confirmsOnly = false; // says only what the user sees happen (the answer in place), nothing they must read
    friend bool operator==(const HudMessage &, const HudMessage &) = default;
};

// What a run shows on screen: the sidebar and the heads-up message. The desktop implements it with its
// panels; tests record it.
class Presenter
{
public:
    virtual ~Presenter() = default;
    [[nodiscard]] virtual bool sidebarVisible() const = 0;
    virtual void showSidebar(const QString &source) = 0;
    virtual void showHud(const HudMessage &message) = 0;
};
