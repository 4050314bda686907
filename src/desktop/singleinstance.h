#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QLocalServer;

// One Scrivlo per user session: a later launch hands its arguments to the running one over a local socket
// in the user's runtime folder and gets the running one's answer back.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QJsonObject(const QStringList &arguments)>;

    explicit SingleInstance(QString socketPath = defaultPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The running instance's answer, or nothing when no instance runs.
    [[nodiscard]] std::optional<QJsonObject> handOver(const QStringList &arguments, int timeoutMs = 3000) const;
    // Becomes the running instance; `handler` answers each later launch.
    bool listen(Handler handler);

    [[nodiscard]] static QString defaultPath();

private:
    QString m_path;
    QLocalServer *m_server = nullptr;
    Handler m_handler;
};
