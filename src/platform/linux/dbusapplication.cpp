#include "platform/linux/dbusapplication.h"

#include "platform/log.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");

} // namespace

// The exported interface; the object it is attached to answers errors through QDBusContext.
class DBusApplication::Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit Adaptor(DBusApplication *owner)
        : QDBusAbstractAdaptor(owner)
        , m_owner(owner)
    { }

public Q_SLOTS:
    void Activate(const QVariantMap &platformData)
    {
        Q_UNUSED(platformData)
        m_owner->m_activate();
    }

    void Open(const QStringList &uris, const QVariantMap &platformData)
    {
        Q_UNUSED(uris)
        Activate(platformData);
    }

    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData,
                        const QDBusMessage &message)
    {
        Q_UNUSED(platformData)
        // Each element of "av" arrives wrapped; the actions want the value itself.
        QVariant value;
        if (!parameter.isEmpty()) {
            value = parameter.first();
            if (value.canConvert<QDBusVariant>())
                value = value.value<QDBusVariant>().variant();
        }
        if (parameter.size() > 1 || !m_owner->m_actions(name, value)) {
            qCInfo(lcPlatform) << "Refused the D-Bus action" << name;
            QDBusConnection::sessionBus().send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("Scrivlo has no action \"%1\" with that parameter.").arg(name)));
            message.setDelayedReply(true);
        }
    }

private:
    DBusApplication *m_owner;
};

DBusApplication::DBusApplication(QString appId, std::function<void()> activate, ActionHandler actions, QObject *parent)
    : QObject(parent)
    , m_appId(std::move(appId))
    , m_activate(std::move(activate))
    , m_actions(std::move(actions))
{
    new Adaptor(this);
}

DBusApplication::~DBusApplication()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath(m_appId));
    bus.unregisterService(m_appId);
}

QString DBusApplication::objectPath(const QString &appId)
{
    QString path = u'/' + appId;
    path.replace(u'.', u'/').replace(u'-', u'_');
    return path;
}

bool DBusApplication::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(objectPath(m_appId), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(m_appId)) {
        bus.unregisterObject(objectPath(m_appId));
        qCInfo(lcPlatform) << "The session bus name" << m_appId << "is taken:" << bus.lastError().message();
        return false;
    }
    m_registered = true;
    return true;
}

DBusApplication::Sent DBusApplication::activate(const QString &appId)
{
    return call(appId, QStringLiteral("Activate"), {QVariantMap()}, nullptr);
}

DBusApplication::Sent DBusApplication::activateAction(const QString &appId, const QString &action,
                                                      const QVariant &parameter, QString *error)
{
    QVariantList parameters;
    if (parameter.isValid())
        parameters << QVariant::fromValue(QDBusVariant(parameter));
    return call(appId, QStringLiteral("ActivateAction"), {action, QVariant::fromValue(parameters), QVariantMap()},
                error);
}

DBusApplication::Sent DBusApplication::call(const QString &appId, const QString &method, const QVariantList &arguments,
                                            QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Sent::NoBus;
    if (!bus.interface()->isServiceRegistered(appId).value())
        return Sent::NotRunning;
    QDBusMessage call = QDBusMessage::createMethodCall(appId, objectPath(appId), kInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = reply.errorMessage();
        return Sent::Refused;
    }
    return Sent::Done;
}

#include "dbusapplication.moc"
