#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// One JSON request and its answer. Statuses are returned, never judged: each caller decides what a status
// means for its own protocol. A transport failure throws AppError with its cause in the user's words: no
// connection reads as AppError::connectionText(), a deadline as timeoutText(), and so on.
namespace HTTP {

using Headers = QMap<QByteArray, QByteArray>;

// The most an answer may hold unless a caller says otherwise: far more than any answer or document of ours.
inline constexpr qint64 kDefaultMaxBytes = qint64(4) << 20;

struct Response
{
    int status = 0; // the HTTP status, 0 when the answer was not HTTP
    std::optional<QJsonValue> body; // absent when the body was empty or not JSON
};

// Every time-out is multiplied by this factor: 1, or SCRIVLO_TIMEOUT_SCALE from the environment (tests
// shorten the waits this way without changing what is waited for).
[[nodiscard]] double timeoutScale();
void setTimeoutScale(double scale);

// The texts of the transport failures that are not a missing connection.
[[nodiscard]] QString timeoutText();
[[nodiscard]] QString tooLargeText();
[[nodiscard]] QString redirectLoopText();
[[nodiscard]] QString notHttpText();
[[nodiscard]] QString noAnswerText();
// The connection was made and an answer began, but it broke off before the whole answer arrived.
[[nodiscard]] QString cutOffText();

// Sends `body` (an object or array) as JSON with Content-Type "application/json", which wins over a
// Content-Type in `headers`; a request without a body carries no Content-Type. `timeout` (seconds) bounds
// the whole exchange. Throws AppError on transport failure and std::invalid_argument for a body that
// cannot be encoded, before anything is sent.
// An answer larger than `maxBytes` (after decoding) is abandoned as it arrives and throws tooLargeText().
[[nodiscard]] QCoro::Task<Response> json(QUrl url, QByteArray method, Headers headers, std::optional<QJsonValue> body,
                                         double timeout, qint64 maxBytes = kDefaultMaxBytes);

// One request with a raw body, for the few exchanges that are not JSON (the form-encoded token refresh).
// Same transport rules as json(): statuses are returned, transport failures throw AppError.
struct RawResponse
{
    int status = 0;
    QByteArray body;
};
[[nodiscard]] QCoro::Task<RawResponse> send(QUrl url, QByteArray method, Headers headers,
                                            std::optional<QByteArray> body, double timeout,
                                            qint64 maxBytes = kDefaultMaxBytes);

// The decoded JSON of a body: an object or array, or nothing for an empty or unreadable one.
[[nodiscard]] std::optional<QJsonValue> decode(const QByteArray &body);

// The human-readable message in a JSON error body: error.message, then message, then error as a string.
[[nodiscard]] std::optional<QString> errorMessage(const std::optional<QJsonValue> &body);

// The process-wide client every request goes through (created on first use, on the main thread).
[[nodiscard]] QNetworkAccessManager &client();

// The requests under way in this process, and how many of them are not yet written out whole: once a request
// is out, the server acts on it whether or not this process stays for the answer.
class Traffic : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] int inFlight() const { return m_inFlight; }
    [[nodiscard]] int unsent() const { return m_unsent; }

Q_SIGNALS:
    void changed();

private:
    friend class TrafficEntry;
    int m_inFlight = 0;
    int m_unsent = 0;
};
[[nodiscard]] Traffic &traffic();

} // namespace HTTP
