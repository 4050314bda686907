#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// The project's own scrivlo-server on a random loopback port with a fresh data folder, and the app's
// environment pointed at it (SCRIVLO_BACKEND, SCRIVLO_WEB_API_KEY, SCRIVLO_PROJECT_ID).
class ScrivloServer
{
public:
    explicit ScrivloServer(const QStringList &extraArgs = {});
    ~ScrivloServer();

    [[nodiscard]] bool isRunning() const { return m_port != 0; }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    [[nodiscard]] const QString &webApiKey() const { return m_key; }
    [[nodiscard]] static QString projectId() { return QStringLiteral("test-project"); }
    // Sets the app's variables in this process.
    void exportEnvironment() const;

private:
    QTemporaryDir m_data;
    QProcess m_process;
    int m_port = 0;
    QString m_key;
};

} // namespace TestSupport
