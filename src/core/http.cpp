#include "core/http.h"

#include "core/apperror.h"
#include "core/json.h"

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
    QByteArray payload;
    if (body) {
        if (body->isObject())
            payload = QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact);
        else if (body->isArray())
            payload = QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact);
        else
            throw std::invalid_argument("A JSON request body must be an object or an array.");
    }

    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    if (body)
        request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));

    std::unique_ptr<QNetworkReply, DeleteLater> reply(body ? client().sendCustomRequest(request, method, payload)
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
    // A stalled or cut body still has its status: any transport error, or no answer at all, is a failure.
    if (isTransportError(reply->error()) || (reply->error() != QNetworkReply::NoError && !status.isValid()))
        throw AppError::message(AppError::connectionText());

    Response response;
    response.status = status.isValid() ? status.toInt() : 0;
    const QByteArray data = reply->readAll();
    if (!data.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error == QJsonParseError::NoError) {
            if (document.isObject())
                response.body = document.object();
            else if (document.isArray())
                response.body = document.array();
        }
    }
    co_return response;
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
