#include "platform/linux/portalrequest.h"

#include "platform/log.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QRandomGenerator>

using namespace std::chrono_literals;

namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// The user may take their time choosing; past this the request is given up.
constexpr auto kLongest = 30min;

} // namespace

QCoro::Task<bool> PortalRequest::offers(QString interface)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(get, 2000);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<std::optional<PortalRequest::Answer>> PortalRequest::call(QString interface, QString method,
                                                                      QVariantList arguments, QVariantMap options)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    // The request's path follows from our bus name and the token: listened to before the call, so that a
    // quick answer is not missed.
    const QString token = QStringLiteral("scrivlo%1").arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString path = kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
    PortalRequest request;
    bus.connect(kPortalService, path, kRequest, QStringLiteral("Response"), &request,
                SLOT(onResponse(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);

    QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    message.setArguments(arguments << options);
    const QDBusMessage reply = co_await bus.asyncCall(message, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcPlatform).noquote() << "The portal's" << interface << "did not answer:" << reply.errorName();
        bus.disconnect(kPortalService, path, kRequest, QStringLiteral("Response"), &request,
                       SLOT(onResponse(uint, QVariantMap)));
        co_return std::nullopt;
    }
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (handle != path) // an older portal chooses its own path
        bus.connect(kPortalService, handle, kRequest, QStringLiteral("Response"), &request,
                    SLOT(onResponse(uint, QVariantMap)));
    co_await qCoro(&request, &PortalRequest::responded, kLongest);
    co_return request.m_answer;
}

void PortalRequest::onResponse(uint response, const QVariantMap &results)
{
    m_answer = {response, results};
    Q_EMIT responded();
}
