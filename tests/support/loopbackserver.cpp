#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace TestSupport {

namespace {

QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + u' ' + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Parses one complete request from the front of `buffer`, removing it; nothing while it is incomplete.
std::optional<RecordedRequest> takeRequest(QByteArray &buffer)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');

    RecordedRequest request;
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    request.target = target;
    const qsizetype questionMark = target.indexOf('?');
    request.path
        = QString::fromUtf8(QByteArray::fromPercentEncoding(questionMark < 0 ? target : target.left(questionMark)));
    if (questionMark >= 0)
        request.query = QString::fromUtf8(target.mid(questionMark + 1));

    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() - bodyStart < contentLength)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, contentLength);
    buffer.remove(0, bodyStart + contentLength);
    return request;
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QJsonValue RecordedRequest::json() const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Undefined);
}

QString RecordedRequest::queryItem(const QString &name) const
{
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

ScriptedReply ScriptedReply::json(int status, const QJsonValue &body)
{
    const QJsonDocument document = body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject());
    return text(status, document.toJson(QJsonDocument::Compact), "application/json");
}

ScriptedReply ScriptedReply::chatAnswer(const QString &content)
{
    return json(200,
                QJsonObject{{QStringLiteral("choices"),
                             QJsonArray{QJsonObject{
                                 {QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}}}}},
                            {QStringLiteral("usage"), QJsonObject{{QStringLiteral("total_tokens"), 12}}}});
}

ScriptedReply ScriptedReply::text(int status, QByteArray body, QByteArray contentType)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

ScriptedReply ScriptedReply::dropped()
{
    ScriptedReply reply;
    reply.ending = Ending::Drop;
    return reply;
}

ScriptedReply ScriptedReply::fault(Fault fault, int status, qint64 hugeSize)
{
    switch (fault) {
    case Fault::Hang:
        return text(status, "{}").endingWith(Ending::Hang);
    case Fault::Drip:
        return text(status, QByteArray(4096, ' ') + "{}", "application/json").endingWith(Ending::Drip);
    case Fault::Reset:
        return dropped();
    case Fault::Truncated:
        return text(status, R"({"documents":[{"name":"a/b","fields":{}}],"output":"Hello there","id_token":"t"})",
                    "application/json")
            .endingWith(Ending::CutMidBody);
    case Fault::HtmlPage:
        return text(status, "<!DOCTYPE html><html><body><h1>Sign in to the network</h1></body></html>", "text/html");
    case Fault::InvalidJson:
        return text(status, R"({"documents": [{"name": )", "application/json");
    case Fault::EmptyObject:
        return json(status, QJsonObject{});
    case Fault::GzipGarbage: {
        ScriptedReply reply
            = text(status, QByteArray("\x1f\x8b\x08\x00garbage that is not deflate at all", 38), "application/json");
        reply.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        return reply;
    }
    case Fault::HugeBody: {
        ScriptedReply reply = text(status, R"({"output":")", "application/json").endingWith(Ending::Stream);
        reply.streamSize = hugeSize;
        return reply;
    }
    case Fault::HugeChunkedBody: {
        ScriptedReply reply = text(status, R"({"output":")", "application/json").endingWith(Ending::StreamChunked);
        reply.streamSize = hugeSize;
        return reply;
    }
    case Fault::RedirectLoop:
        return text(302, {}).endingWith(Ending::RedirectToSelf);
    case Fault::NotHttp:
        return text(status, "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\nProtocol mismatch.\r\n").endingWith(Ending::Raw);
    }
    return dropped();
}

QString ScriptedReply::faultName(Fault fault)
{
    switch (fault) {
    case Fault::Hang:
        return QStringLiteral("hang");
    case Fault::Drip:
        return QStringLiteral("drip");
    case Fault::Reset:
        return QStringLiteral("reset");
    case Fault::Truncated:
        return QStringLiteral("truncated");
    case Fault::HtmlPage:
        return QStringLiteral("html page");
    case Fault::InvalidJson:
        return QStringLiteral("invalid json");
    case Fault::EmptyObject:
        return QStringLiteral("empty object");
    case Fault::GzipGarbage:
        return QStringLiteral("gzip garbage");
    case Fault::HugeBody:
        return QStringLiteral("huge body");
    case Fault::HugeChunkedBody:
        return QStringLiteral("huge chunked body");
    case Fault::RedirectLoop:
        return QStringLiteral("redirect loop");
    case Fault::NotHttp:
        return QStringLiteral("not http");
    }
    return {};
}

ScriptedReply ScriptedReply::after(std::chrono::milliseconds wait) const
{
    ScriptedReply copy = *this;
    copy.delay = wait;
    return copy;
}

ScriptedReply ScriptedReply::endingWith(Ending how) const
{
    ScriptedReply copy = *this;
    copy.ending = how;
    return copy;
}

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("LoopbackServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
}

LoopbackServer::~LoopbackServer() = default;

quint16 LoopbackServer::port() const
{
    return m_server.serverPort();
}

QUrl LoopbackServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackServer::on(const QByteArray &method, const QString &path, ScriptedReply reply)
{
    on(method, path, [reply](const RecordedRequest &) { return reply; });
}

void LoopbackServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.insert(routeKey(method, path), std::move(handler));
}

void LoopbackServer::enqueue(const QByteArray &method, const QString &path, ScriptedReply reply)
{
    m_queued[routeKey(method, path)].append(std::move(reply));
}

QList<RecordedRequest> LoopbackServer::requests(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests)
        if (request.path == path)
            matching.append(request);
    return matching;
}

void LoopbackServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    while (auto request = takeRequest(buffer)) {
        m_requests.append(*request);
        Q_EMIT requestReceived(*request);
        answer(socket, *request);
    }
}

ScriptedReply LoopbackServer::replyFor(const RecordedRequest &request)
{
    const QString key = routeKey(request.method, request.path);
    if (auto queued = m_queued.find(key); queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    if (auto route = m_routes.constFind(key); route != m_routes.constEnd())
        return (*route)(request);
    if (m_otherwise)
        return *m_otherwise;
    return ScriptedReply::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("no route for ") + key}});
}

void LoopbackServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    ScriptedReply reply = replyFor(request);
    if (reply.ending == ScriptedReply::Ending::RedirectToSelf) {
        reply.headers.append({"Location", request.target});
        reply.ending = ScriptedReply::Ending::Complete;
    }
    QPointer<QTcpSocket> guarded(socket);
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, this, [this, guarded, reply] { send(guarded, reply); });
    else
        send(guarded, reply);
}

void LoopbackServer::send(QPointer<QTcpSocket> socket, const ScriptedReply &reply)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (reply.ending == ScriptedReply::Ending::Drop) {
        socket->abort();
        return;
    }
    if (reply.ending == ScriptedReply::Ending::Hang)
        return;
    if (reply.ending == ScriptedReply::Ending::Raw) {
        socket->write(reply.body); // and then waits, as a server of another protocol does for its client
        return;
    }
    if (reply.ending == ScriptedReply::Ending::RawThenClose) {
        socket->write(reply.body);
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    const bool chunked = reply.ending == ScriptedReply::Ending::StreamChunked;
    const qint64 length = reply.ending == ScriptedReply::Ending::Stream ? reply.streamSize : reply.body.size();
    head += chunked ? QByteArray("Transfer-Encoding: chunked") : "Content-Length: " + QByteArray::number(length);
    head += "\r\nConnection: close\r\n\r\n";
    if (reply.ending == ScriptedReply::Ending::Stream || chunked)
        return stream(socket, head, reply.body, reply.streamSize, chunked, m_streamed);
    if (reply.ending == ScriptedReply::Ending::Drip) {
        socket->write(head);
        return drip(socket, reply.body);
    }

    if (reply.ending == ScriptedReply::Ending::Complete) {
        socket->write(head + reply.body);
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + reply.body.left(reply.body.size() / 2));
    socket->flush();
    if (reply.ending == ScriptedReply::Ending::CutMidBody)
        socket->disconnectFromHost();
}

void LoopbackServer::stream(QTcpSocket *socket, QByteArray head, QByteArray prefix, qint64 size, bool chunked,
                            std::shared_ptr<std::atomic<qint64>> streamed)
{
    // Written as the client takes it, so that neither side ever holds the whole body.
    static constexpr qint64 kChunk = 256 * 1024;
    const QByteArray filler(kChunk, 'x');
    const auto framed = [chunked](QByteArrayView data) {
        if (!chunked)
            return data.toByteArray();
        return QByteArray::number(data.size(), 16) + "\r\n" + data.toByteArray() + "\r\n";
    };
    auto sent = std::make_shared<qint64>(0);
    socket->write(head + framed(prefix));
    *sent = prefix.size();
    *streamed += prefix.size();
    auto ended = std::make_shared<bool>(false);
    const auto more = [socket, sent, size, filler, framed, chunked, streamed, ended] {
        while (*sent < size && socket->bytesToWrite() < 4 * kChunk) {
            const qint64 n = std::min<qint64>(kChunk, size - *sent);
            socket->write(framed(QByteArrayView(filler.constData(), n)));
            *sent += n;
            *streamed += n;
        }
        if (*sent >= size && chunked && !*ended) {
            socket->write("0\r\n\r\n");
            *ended = true;
        }
        if (*sent >= size && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void LoopbackServer::drip(QTcpSocket *socket, QByteArray body)
{
    // One byte at a time, each well within any inactivity time-out: only a whole-exchange deadline ends it.
    auto *timer = new QTimer(socket);
    auto next = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, next] {
        if (*next >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*next)++, 1));
    });
    timer->start(100);
}

} // namespace TestSupport
