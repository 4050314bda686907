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
    friend bool operator==(const HudMessage &, const HudMessage &) = default;
};

// What the run and the account steps show on screen: the sidebar, the heads-up message, the windows and
// the tour. The desktop implements it with its panels; tests record it.
class Presenter
{
public:
    virtual ~Presenter() = default;
    [[nodiscard]] virtual bool sidebarVisible() const = 0;
    virtual void showSidebar(const QString &source) = 0;
    virtual void showHud(const HudMessage &message) = 0;
    virtual void closeWindows() = 0; // the settings and the prompt editor
    virtual void showTour() = 0;
};
