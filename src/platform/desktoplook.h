#pragma once

#include <QObject>

class QWindow;

// How the desktop wants windows to look: its light or dark preference, and whether a compositor blends
// translucent windows with what lies behind them.
class DesktopLook : public QObject
{
    Q_OBJECT

public:
    enum class Scheme { NoPreference, Light, Dark };

    using QObject::QObject;
    [[nodiscard]] virtual Scheme colorScheme() const = 0;
    [[nodiscard]] virtual bool compositing() const = 0;
    // Asks the compositor to blur what lies behind `window`, where it offers that; harmless elsewhere.
    virtual void blurBehind(QWindow *window) = 0;

Q_SIGNALS:
    void changed();
};
