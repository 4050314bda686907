#include "droppingproxy.h"

#include <QPointer>
#include <QTcpSocket>

#include <optional>

namespace TestSupport {

namespace {

// Where the message at the front of `buffer` ends (head and body), or nothing while it is incomplete.
// `serverClosed`: a response without a length ends when the server closes.
std::optional<qsizetype> messageEnd(const QByteArray &buffer, bool serverClosed)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const qsizetype bodyStart = headEnd + 4;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    for (const QByteArray &raw : lines.mid(1)) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "content-length") {
            const qsizetype end = bodyStart + value.toLongLong();
            return buffer.size() >= end ? std::optional(end) : std::nullopt;
        }
        if (name == "transfer-encoding" && value.contains("chunked")) {
            const qsizetype last = buffer.indexOf("\r\n0\r\n\r\n", bodyStart - 2);
            return last < 0 ? std::nullopt : std::optional(last + 7);
        }
    }
    const QByteArray first = lines.value(0);
    if (first.startsWith("HTTP/")) // a response without a length ends with the connection
        return serverClosed ? std::optional(buffer.size()) : std::nullopt;
    return bodyStart; // a request without a body
}

QString pathOf(const QByteArray &request)
{
    const QByteArray target = request.left(request.indexOf("\r\n")).split(' ').value(1);
    const qsizetype query = target.indexOf('?');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(query < 0 ? target : target.left(query)));
}

} // namespace

// One client connection and its own connection to the server; one request at a time.
struct DroppingProxy::Exchange : QObject
{
    DroppingProxy *proxy = nullptr;
    QPointer<QTcpSocket> client;
    QTcpSocket server;
    QByteArray fromClient;
    QByteArray fromServer;
    QString path; // of the request in flight; empty when none
    bool serverClosed = false;

    // The server's socket goes before QObject's destructor would cut its connections: cut them first.
    ~Exchange() override { server.disconnect(); }

    void pump()
    {
        if (!client)
            return;
        if (path.isEmpty()) {
            const auto end = messageEnd(fromClient, false);
            if (!end)
                return;
            const QByteArray request = fromClient.left(*end);
            fromClient.remove(0, *end);
            path = pathOf(request);
            if (server.state() == QAbstractSocket::UnconnectedState) {
                serverClosed = false;
                server.connectToHost(proxy->m_target.host(), quint16(proxy->m_target.port()));
            }
            server.write(request);
            return;
        }
        const auto end = messageEnd(fromServer, serverClosed);
        if (!end)
            return;
        const QByteArray answer = fromServer.left(*end);
        fromServer.remove(0, *end);
        bool drop = false;
        for (auto it = proxy->m_toDrop.begin(); it != proxy->m_toDrop.end(); ++it) {
            if (it.value() > 0 && path.startsWith(it.key())) {
                --it.value();
                drop = true;
                break;
            }
        }
        proxy->m_log.append({path, drop});
        path.clear();
        if (drop) {
            client->abort(); // the answer is lost; the server acted all the same
            deleteLater();
            return;
        }
        client->write(answer);
        pump(); // a next request may be waiting
    }
};

DroppingProxy::DroppingProxy(QUrl target, QObject *parent)
    : QObject(parent)
    , m_target(std::move(target))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &DroppingProxy::accept);
}

DroppingProxy::~DroppingProxy() = default;

QUrl DroppingProxy::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void DroppingProxy::dropAnswers(const QString &pathPrefix, int count)
{
    m_toDrop[pathPrefix] += count;
}

int DroppingProxy::forwarded(const QString &pathPrefix) const
{
    return int(std::count_if(m_log.begin(), m_log.end(),
                             [&](const auto &entry) { return entry.first.startsWith(pathPrefix); }));
}

int DroppingProxy::dropped(const QString &pathPrefix) const
{
    return int(std::count_if(m_log.begin(), m_log.end(),
                             [&](const auto &entry) { return entry.second && entry.first.startsWith(pathPrefix); }));
}

void DroppingProxy::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *exchange = new Exchange;
        exchange->setParent(this);
        exchange->proxy = this;
        exchange->client = socket;
        socket->setParent(exchange);
        connect(socket, &QTcpSocket::readyRead, exchange, [exchange] {
            exchange->fromClient += exchange->client->readAll();
            exchange->pump();
        });
        connect(socket, &QTcpSocket::disconnected, exchange, [exchange] { exchange->deleteLater(); });
        connect(&exchange->server, &QTcpSocket::readyRead, exchange, [exchange] {
            exchange->fromServer += exchange->server.readAll();
            exchange->pump();
        });
        connect(&exchange->server, &QTcpSocket::disconnected, exchange, [exchange] {
            exchange->serverClosed = true;
            exchange->pump();
            if (exchange->client && exchange->path.isEmpty() && exchange->fromServer.isEmpty())
                exchange->client->disconnectFromHost();
        });
    }
}

} // namespace TestSupport
