#include "core/http.h"

#include "core/apperror.h"
#include "core/json.h"
#include "core/log.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QMetaEnum>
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

// Far more than any server of ours sends; a loop ends at the first repeat long before Qt's own 50.
constexpr int kMaxRedirects = 10;

// How much of an answer Qt's network thread may hold before we have read it. Without a bound it reads a
// chunked answer as fast as the socket delivers, and the size cap would only be checked after hundreds of
// megabytes had piled up in the queue between the threads.
constexpr qint64 kReadBufferBytes = qint64(1) << 20;

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Connection-level (1–99) and proxy (101–199) errors never carry an answer; content, protocol and
    // server errors (201+) are HTTP statuses that reached us with their body.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// The cause of a failed exchange for the log: what went wrong, never the answer's content.
QString causeOf(bool deadline, bool tooLarge, QNetworkReply::NetworkError error)
{
    if (deadline)
        return QStringLiteral("timed out");
    if (tooLarge)
        return QStringLiteral("answer too large");
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

// A body shorter than the length its headers announced never came whole, whatever the transport said. A
// compressed body's length counts the compressed bytes, which are not what we read.
bool shorterThanAnnounced(const QNetworkReply &reply, const QByteArray &received)
{
    bool known = false;
    const qint64 announced = reply.rawHeader("Content-Length").trimmed().toLongLong(&known);
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!known || !(encoding.isEmpty() || encoding == "identity"))
        return false;
    if (reply.operation() == QNetworkAccessManager::HeadOperation)
        return false;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status != 204 && status != 304 && received.size() < announced;
}

double initialTimeoutScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("SCRIVLO_TIMEOUT_SCALE").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

double &scaleSetting()
{
    static double scale = initialTimeoutScale();
    return scale;
}

} // namespace

namespace HTTP {

double timeoutScale()
{
    return scaleSetting();
}

void setTimeoutScale(double scale)
{
    scaleSetting() = scale > 0 ? scale : 1.0;
}

QString timeoutText()
{
    return QStringLiteral("The server took too long to answer, so the request timed out. Please try again.");
}

QString tooLargeText()
{
    return QStringLiteral("The server's answer was far larger than expected, so Scrivlo stopped reading it.");
}

QString redirectLoopText()
{
    return QStringLiteral("The server kept redirecting the request elsewhere. Please try again later.");
}

QString noAnswerText()
{
    return QStringLiteral("The server ended the connection without a proper answer. Check your internet connection "
                          "and try again.");
}

QString cutOffText()
{
    return QStringLiteral("The answer was cut off: the connection broke before all of it arrived. Please try again.");
}

QString notHttpText()
{
    return QStringLiteral("The server's answer couldn't be read. A network login page or proxy may be in the way: "
                          "check your internet connection and try again.");
}

QNetworkAccessManager &client()
{
    static auto *const manager = new QNetworkAccessManager;
    return *manager;
}

Traffic &traffic()
{
    static auto *const traffic = new Traffic;
    return *traffic;
}

// One request's place in traffic(), from its start until it ends, however it ends.
class TrafficEntry
{
public:
    TrafficEntry()
    {
        ++traffic().m_inFlight;
        ++traffic().m_unsent;
        Q_EMIT traffic().changed();
    }
    ~TrafficEntry()
    {
        --traffic().m_inFlight;
        if (!m_sent)
            --traffic().m_unsent;
        Q_EMIT traffic().changed();
    }
    TrafficEntry(const TrafficEntry &) = delete;
    TrafficEntry &operator=(const TrafficEntry &) = delete;

    void sent()
    {
        if (m_sent)
            return;
        m_sent = true;
        --traffic().m_unsent;
        Q_EMIT traffic().changed();
    }

private:
    bool m_sent = false;
};

QCoro::Task<Response> json(QUrl url, QByteArray method, Headers headers, std::optional<QJsonValue> body, double timeout,
                           qint64 maxBytes)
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
    const RawResponse raw
        = co_await send(std::move(url), std::move(method), std::move(headers), payload, timeout, maxBytes);
    co_return Response{raw.status, decode(raw.body)};
}

QCoro::Task<RawResponse> send(QUrl url, QByteArray method, Headers headers, std::optional<QByteArray> body,
                              double timeout, qint64 maxBytes)
{
    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(body ? client().sendCustomRequest(request, method, *body)
                                                           : client().sendCustomRequest(request, method));
    reply->setReadBufferSize(kReadBufferBytes);

    // Why we stopped the exchange ourselves, if we did: abort() alone reads like any cancelled transfer.
    enum class Stop { None, Deadline, TooLarge };
    Stop stopped = Stop::None;
    QByteArray received;
    bool sent = false;
    // The connections below reach this frame's locals: they end with it.
    QObject scope;

    // Qt hands the size to its network thread only once that thread has the request: a request with a body
    // gets there later than this call, and would read unbounded. Told again as the thread starts on it.
    QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, &scope,
                     [&] { reply->setReadBufferSize(kReadBufferBytes); });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &scope,
                     [&] { reply->setReadBufferSize(kReadBufferBytes); });

    // A deadline for the whole exchange: the transfer time-out alone never trips on a slowly dripping body.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &scope, [&] {
        stopped = Stop::Deadline;
        reply->abort();
    });
    deadline.start(std::chrono::milliseconds(qRound64(qMax(0.0, timeout * timeoutScale()) * 1000)));

    TrafficEntry entry;
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &scope, [&] {
        sent = true;
        entry.sent();
    });
    // The body is read as it arrives, so that an oversized one is dropped before it fills memory.
    const auto tooLarge = [&] {
        stopped = Stop::TooLarge;
        received.clear();
        received.squeeze();
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &scope, [&] {
        // A compressed length already past the cap only grows when decoded.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            tooLarge();
    });
    // A reply's read(n) allocates n bytes before it reads: asking for the whole cap would allocate megabytes
    // for every few bytes of an answer.
    const auto readArrived
        = [&] { received += reply->read(qMin(reply->bytesAvailable(), maxBytes + 1 - received.size())); };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &scope, [&] {
        if (stopped != Stop::None)
            return;
        readArrived();
        if (received.size() > maxBytes)
            tooLarge();
    });

    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    deadline.stop();
    if (stopped == Stop::None) {
        readArrived();
        if (received.size() > maxBytes)
            stopped = Stop::TooLarge;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without the query and user info, where keys may travel.
    const QString where = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toDisplayString();
    const QNetworkReply::NetworkError error = reply->error();
    // An HTTP error status keeps its body; any other error, even after a status arrived (a stalled, cut or
    // undecodable body), means the answer never came whole.
    const bool failed = stopped != Stop::None
        || (error != QNetworkReply::NoError && (!status.isValid() || status.toInt() < 400 || isTransportError(error)))
        || !status.isValid();
    if (failed) {
        qCDebug(lcCore).noquote() << method << where
                                  << "failed:" << causeOf(stopped == Stop::Deadline, stopped == Stop::TooLarge, error)
                                  << (status.isValid() ? status.toInt() : 0);
        if (stopped == Stop::Deadline)
            throw AppError::message(timeoutText());
        if (stopped == Stop::TooLarge)
            throw AppError::message(tooLargeText());
        if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError)
            throw AppError::message(redirectLoopText());
        if (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::UnknownContentError)
            throw AppError::message(notHttpText());
        // Qt reads an answer that is not HTTP as the server hanging up, like a reset: both are no answer.
        if (error == QNetworkReply::RemoteHostClosedError && sent && !status.isValid())
            throw AppError::message(noAnswerText());
        // A status arrived, so the connection was made: what broke was the answer, not the way to the server.
        if (status.isValid())
            throw AppError::message(cutOffText());
        throw AppError::message(AppError::connectionText());
    }
    if (shorterThanAnnounced(*reply, received)) {
        qCDebug(lcCore).noquote() << method << where << "failed: body shorter than its Content-Length"
                                  << status.toInt();
        throw AppError::message(cutOffText());
    }
    qCDebug(lcCore).noquote() << method << where << status.toInt();
    co_return RawResponse{status.toInt(), received};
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
