#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The running agent on the session bus: it owns the application id as a well-known name and implements
// org.freedesktop.Application, so that desktops (and `scrivlo trigger`) can activate it and run its
// actions ("show-sidebar", "run-prompt" with a position, "settings", "tour") without a global key grab.
class DBusApplication : public QObject
{
    Q_OBJECT

public:
    // Answers one action: false for an unknown action or a parameter it cannot take.
    using ActionHandler = std::function<bool(const QString &action, const QVariant &parameter)>;

    DBusApplication(QString appId, std::function<void()> activate, ActionHandler actions, QObject *parent = nullptr);
    ~DBusApplication() override;

    // Takes the name and registers the object; false without a session bus or when another owns the name.
    bool registerOnSessionBus();

    // The D-Bus object path of an application id: dots become slashes, dashes underscores.
    [[nodiscard]] static QString objectPath(const QString &appId);

    enum class Sent { Done, NotRunning, NoBus, Refused };
    // Calls Activate on the running agent of `appId`, as a second launch from the desktop's menu does.
    [[nodiscard]] static Sent activate(const QString &appId);
    // Calls ActivateAction on the running agent of `appId`: NotRunning when nobody owns the name, NoBus
    // without a session bus, Refused when the agent answered with an error (an unknown action).
    [[nodiscard]] static Sent activateAction(const QString &appId, const QString &action, const QVariant &parameter,
                                             QString *error = nullptr);

private:
    class Adaptor;
    static Sent call(const QString &appId, const QString &method, const QVariantList &arguments, QString *error);
    QString m_appId;
    std::function<void()> m_activate;
    ActionHandler m_actions;
    bool m_registered = false;
};
