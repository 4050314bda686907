#include "core/http.h"

#include "core/apperror.h"
#include "core/json.h"
#include "core/log.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Connection-level (1–99) and proxy (101–199) errors never carry an answer; content, protocol and
    // server errors (201+) are HTTP statuses that reached us with their body.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

namespace HTTP {

QNetworkAccessManager &client()
{
    static auto *const manager = new QNetworkAccessManager;
    return *manager;
}

QCoro::Task<Response> json(QUrl url, QByteArray method, Headers headers, std::optional<QJsonValue> body, double timeout)
{
    std::optional<QByteArray> payload;
    if (body) {
        if (body->isObject())
            payload = QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact);
        else if (body->isArray())
            payload = QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact);
        else
            throw std::invalid_argument("A JSON request body must be an object or an array.");
        // Set last, so that it wins over a Content-Type among the caller's headers.
        for (auto it = headers.begin(); it != headers.end();)
            it = it.key().compare("content-type", Qt::CaseInsensitive) == 0 ? headers.erase(it) : std::next(it);
        headers.insert(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    }
    const RawResponse raw = co_await send(std::move(url), std::move(method), std::move(headers), payload, timeout);
    co_return Response{raw.status, decode(raw.body)};
}

QCoro::Task<RawResponse> send(QUrl url, QByteArray method, Headers headers, std::optional<QByteArray> body,
                              double timeout)
{
    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());

    std::unique_ptr<QNetworkReply, DeleteLater> reply(body ? client().sendCustomRequest(request, method, *body)
                                                           : client().sendCustomRequest(request, method));

    // A deadline for the whole exchange: the transfer time-out alone never trips on a slowly dripping body.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(std::chrono::milliseconds(qRound64(qMax(0.0, timeout) * 1000)));

    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without the query and user info, where keys may travel.
    const QString where = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toDisplayString();
    // A stalled or cut body still has its status: any transport error, or no answer at all, is a failure.
    if (isTransportError(reply->error()) || (reply->error() != QNetworkReply::NoError && !status.isValid())) {
        qCDebug(lcCore).noquote() << method << where << "failed:" << reply->error();
        throw AppError::message(AppError::connectionText());
    }
    qCDebug(lcCore).noquote() << method << where << status.toInt();
    co_return RawResponse{status.isValid() ? status.toInt() : 0, reply->readAll()};
}

std::optional<QJsonValue> decode(const QByteArray &body)
{
    if (body.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return std::nullopt;
}

std::optional<QString> errorMessage(const std::optional<QJsonValue> &body)
{
    if (!body || !body->isObject())
        return std::nullopt;
    const QJsonObject object = body->toObject();
    if (const auto error = Json::object(object, u"error"))
        if (auto message = Json::string(*error, u"message"))
            return message;
    if (auto message = Json::string(object, u"message"))
        return message;
    return Json::string(object, u"error");
}

} // namespace HTTP
