#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <atomic>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace TestSupport {

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // the request target exactly as sent
    QString path; // percent-decoded, without the query
    QString query; // the raw query, without "?"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header by case-insensitive name, or nothing when it was not sent.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
    // The body parsed as JSON (an object or array), or an undefined value.
    [[nodiscard]] QJsonValue json() const;
    [[nodiscard]] QString queryItem(const QString &name) const;
};

// What the server answers to one request.
struct ScriptedReply
{
    enum class Ending {
        Complete, // the whole answer
        Drop, // close the connection without answering
        CutMidBody, // announce the full length, send half the body, close
        Stall, // send the headers and half the body, then keep the connection open and silent
        Hang, // accept the request and never answer
        Drip, // send the headers, then the body one byte every 100 ms
        Raw, // send the body alone, without status line or headers, and wait
        RawThenClose, // send the body alone (an answer written by hand) and close
        RedirectToSelf, // redirect to the very address that was asked for, again and again
        Stream, // announce and send `streamSize` bytes (the body, then filler), a chunk at a time
        StreamChunked, // the same without announcing a length: chunked transfer coding, as a proxy streams
    };

    // The ways a server, a proxy or a captive portal answers badly; fault() scripts each.
    enum class Fault {
        Hang,
        Drip,
        Reset,
        Truncated,
        HtmlPage,
        InvalidJson,
        EmptyObject,
        GzipGarbage,
        HugeBody,
        HugeChunkedBody,
        RedirectLoop,
        NotHttp,
    };

    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    Ending ending = Ending::Complete;
    qint64 streamSize = 0;

    [[nodiscard]] static ScriptedReply json(int status, const QJsonValue &body);
    [[nodiscard]] static ScriptedReply text(int status, QByteArray body, QByteArray contentType = "text/plain");
    // An OpenAI-style chat completion whose answer is `content`, 12 tokens used.
    [[nodiscard]] static ScriptedReply chatAnswer(const QString &content);
    [[nodiscard]] static ScriptedReply dropped();
    // `fault` with `status` where the fault has one (a 2xx for the unreadable bodies, by default 200).
    // HugeBody sends `hugeSize` bytes without ever holding them; HugeChunkedBody the same without a length.
    [[nodiscard]] static ScriptedReply fault(Fault fault, int status = 200, qint64 hugeSize = qint64(64) << 20);
    [[nodiscard]] static QString faultName(Fault fault);
    [[nodiscard]] ScriptedReply after(std::chrono::milliseconds wait) const;
    [[nodiscard]] ScriptedReply endingWith(Ending how) const;
};

// A scriptable HTTP/1.1 server on 127.0.0.1 at a random port for tests: it records every request and
// answers each route (method and path) with a scripted reply. One-shot replies queued for a route are used
// first, in order; then the route's standing reply or handler; anything else gets 404.
class LoopbackServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit LoopbackServer(QObject *parent = nullptr);
    ~LoopbackServer() override;

    [[nodiscard]] quint16 port() const;
    // The server's URL with `path` ("/api/run", "/v1/") appended.
    [[nodiscard]] QUrl url(const QString &path = QStringLiteral("/")) const;

    void on(const QByteArray &method, const QString &path, ScriptedReply reply);
    void on(const QByteArray &method, const QString &path, Handler handler);
    void enqueue(const QByteArray &method, const QString &path, ScriptedReply reply);
    // The answer to every request no route or queue answers (instead of 404).
    void otherwise(ScriptedReply reply) { m_otherwise = std::move(reply); }

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    // Body bytes the streamed answers have handed to their sockets so far (what a client made us send); may
    // be read from another thread than the server's.
    [[nodiscard]] qint64 bytesStreamed() const { return m_streamed->load(); }
    [[nodiscard]] QList<RecordedRequest> requests(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const TestSupport::RecordedRequest &request);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);
    [[nodiscard]] ScriptedReply replyFor(const RecordedRequest &request);
    void send(QPointer<QTcpSocket> socket, const ScriptedReply &reply);
    static void stream(QTcpSocket *socket, QByteArray head, QByteArray prefix, qint64 size, bool chunked,
                       std::shared_ptr<std::atomic<qint64>> streamed);
    static void drip(QTcpSocket *socket, QByteArray body);

    QTcpServer m_server;
    QHash<QString, Handler> m_routes;
    QHash<QString, QList<ScriptedReply>> m_queued;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<RecordedRequest> m_requests;
    std::optional<ScriptedReply> m_otherwise;
    std::shared_ptr<std::atomic<qint64>> m_streamed = std::make_shared<std::atomic<qint64>>(0);
};

} // namespace TestSupport
