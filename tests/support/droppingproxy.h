#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace TestSupport {

// An HTTP proxy on 127.0.0.1 in front of one server (it rewrites nothing: the client is pointed at it in
// place of the server). Each request goes through whole; on request, the server's complete answer to a
// path is then thrown away and the client's connection cut, as when a connection breaks after the server
// acted: the request took effect, the client never hears of it.
class DroppingProxy : public QObject
{
    Q_OBJECT

public:
    explicit DroppingProxy(QUrl target, QObject *parent = nullptr);
    ~DroppingProxy() override;

    [[nodiscard]] QUrl url() const;
    // The next `count` answers to requests whose path starts with `pathPrefix` are dropped.
    void dropAnswers(const QString &pathPrefix, int count = 1);
    // Requests passed on to the server whose path starts with `pathPrefix`; answers dropped of them.
    [[nodiscard]] int forwarded(const QString &pathPrefix) const;
    [[nodiscard]] int dropped(const QString &pathPrefix) const;

private:
    struct Exchange;
    void accept();

    QUrl m_target;
    QTcpServer m_server;
    QHash<QString, int> m_toDrop;
    QList<std::pair<QString, bool>> m_log; // path, dropped
};

} // namespace TestSupport
