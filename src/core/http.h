#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QMap>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// One JSON request and its answer. Statuses are returned, never judged: each caller decides what a status
// means for its own protocol. Every transport failure reads as AppError::connectionText().
namespace HTTP {

using Headers = QMap<QByteArray, QByteArray>;

struct Response
{
    int status = 0; // the HTTP status, 0 when the answer was not HTTP
    std::optional<QJsonValue> body; // absent when the body was empty or not JSON
};

// Sends `body` (an object or array) as JSON with Content-Type "application/json", which wins over a
// Content-Type in `headers`; a request without a body carries no Content-Type. `timeout` (seconds) bounds
// the whole exchange. Throws AppError on transport failure and std::invalid_argument for a body that
// cannot be encoded, before anything is sent.
[[nodiscard]] QCoro::Task<Response> json(QUrl url, QByteArray method, Headers headers, std::optional<QJsonValue> body,
                                         double timeout);

// One request with a raw body, for the few exchanges that are not JSON (the form-encoded token refresh).
// Same transport rules as json(): statuses are returned, transport failures throw AppError.
struct RawResponse
{
    int status = 0;
    QByteArray body;
};
[[nodiscard]] QCoro::Task<RawResponse> send(QUrl url, QByteArray method, Headers headers,
                                            std::optional<QByteArray> body, double timeout);

// The decoded JSON of a body: an object or array, or nothing for an empty or unreadable one.
[[nodiscard]] std::optional<QJsonValue> decode(const QByteArray &body);

// The human-readable message in a JSON error body: error.message, then message, then error as a string.
[[nodiscard]] std::optional<QString> errorMessage(const std::optional<QJsonValue> &body);

// The process-wide client every request goes through (created on first use, on the main thread).
[[nodiscard]] QNetworkAccessManager &client();

} // namespace HTTP
