#pragma once

#include <QObject>
#include <QString>

#include <optional>

// An application window the user works in.
struct AppHandle
{
    quint64 window = 0;
    qint64 pid = 0;
    QString windowClass; // WM_CLASS, e.g. "xterm", "l3afpad"
    QString name;

    friend bool operator==(const AppHandle &a, const AppHandle &b) { return a.window == b.window && a.pid == b.pid; }
};

// Which window is active, and making one active again.
class ActiveWindowTracker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] virtual std::optional<AppHandle> activeWindow() const = 0;
    [[nodiscard]] virtual bool isAlive(const AppHandle &app) const = 0;
    virtual void activate(const AppHandle &app) = 0;

Q_SIGNALS:
    void activated(const AppHandle &app);
};
