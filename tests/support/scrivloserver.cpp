#include "scrivloserver.h"

#include <QRegularExpression>

namespace TestSupport {

ScrivloServer::ScrivloServer(const QStringList &extraArgs)
{
    m_process.start(QStringLiteral(SCRIVLO_SERVER_BINARY),
                    QStringList{"--data", m_data.path(), "--listen", "127.0.0.1:0", "--project-id", projectId()}
                        + extraArgs);
    static const QRegularExpression ready(
        QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)\\nweb API key: (\\S+)\\n"));
    QByteArray output;
    while (m_process.waitForReadyRead(10000)) {
        output += m_process.readAllStandardOutput();
        if (const auto match = ready.match(QString::fromUtf8(output)); match.hasMatch()) {
            m_port = match.captured(1).toInt();
            m_key = match.captured(2);
            return;
        }
    }
    qWarning("scrivlo-server did not start: %s", m_process.readAllStandardError().constData());
}

ScrivloServer::~ScrivloServer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

void ScrivloServer::exportEnvironment() const
{
    qputenv("SCRIVLO_BACKEND", baseUrl().toUtf8());
    qputenv("SCRIVLO_WEB_API_KEY", m_key.toUtf8());
    qputenv("SCRIVLO_PROJECT_ID", projectId().toUtf8());
    for (const char *name :
         {"SCRIVLO_IDENTITY_URL", "SCRIVLO_SECURETOKEN_URL", "SCRIVLO_FIRESTORE_URL", "SCRIVLO_SERVER_URL"})
        qunsetenv(name);
}

} // namespace TestSupport
