#pragma once

#include "platform/activewindowtracker.h"

#include <QCoro/QCoroTask>
#include <QDBusMessage>

// The active window as the accessibility bus reports it, for Wayland, where no program may ask the compositor:
// applications say when one of their windows becomes active (AT-SPI "object:state-changed:active", or
// "window:activate" from Qt), and at
// start the one whose window holds the active state is taken. The handle holds the process and its program name
// (as the window class is on X11). Only KWin can activate another's window, through a script.
class AtspiWindowTracker : public ActiveWindowTracker
{
    Q_OBJECT

public:
    explicit AtspiWindowTracker(QObject *parent = nullptr);

    [[nodiscard]] std::optional<AppHandle> activeWindow() const override;
    [[nodiscard]] bool isAlive(const AppHandle &app) const override;
    void activate(const AppHandle &app) override;

    // The program name of a process ("gnome-text-editor"), empty when it is gone.
    [[nodiscard]] static QString programOf(qint64 pid);

private Q_SLOTS:
    void onStateChanged(const QDBusMessage &message);
    void onWindowActivated(const QDBusMessage &message);

private:
    [[nodiscard]] QCoro::Task<> start();
    [[nodiscard]] QCoro::Task<> take(QString sender, QString path);

    std::optional<AppHandle> m_active;
};
