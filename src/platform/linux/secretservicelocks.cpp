#include "platform/linux/secretservicelocks.h"

#include "platform/log.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

namespace {

using Attributes = QMap<QString, QString>;

constexpr int kTimeoutMs = 2000;

} // namespace

QCoro::Task<bool> SecretServiceLocks::anyLocked(QMap<QString, QString> attributes)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    // Not auto-started: a store that is not running holds nothing locked, and starting one may prompt.
    search.setAutoStartService(false);
    const QDBusMessage reply = co_await bus.asyncCall(search, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        qCDebug(lcPlatform).noquote() << "The Secret Service did not answer a search:" << reply.errorName();
        co_return false;
    }
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    co_return !locked.isEmpty();
}
