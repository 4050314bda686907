#include "serverprocess.h"

#include <QRegularExpression>

ServerProcess::ServerProcess(QString dataDir, QStringList extraArgs)
    : m_dataDir(std::move(dataDir))
    , m_extraArgs(std::move(extraArgs))
{ }

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::start()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(SCRIVLO_SERVER_BINARY),
                    QStringList{"--data", m_dataDir, "--listen", "127.0.0.1:0", "--project-id", "test-project"}
                        + (store.empty() ? QStringList() : QStringList{"--database", QString::fromStdString(store)})
                        + m_extraArgs);
    QByteArray output;
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)\\n"));
    static const QRegularExpression key(QStringLiteral("web API key: (\\S+)\\n"));
    while (m_process.waitForReadyRead(10000)) {
        output += m_process.readAllStandardOutput();
        const auto port = listening.match(QString::fromUtf8(output));
        const auto apiKey = key.match(QString::fromUtf8(output));
        if (port.hasMatch() && apiKey.hasMatch()) {
            m_port = port.captured(1).toInt();
            m_key = apiKey.captured(1).toStdString();
            return true;
        }
    }
    qWarning("scrivlo-server did not start: %s", m_process.readAllStandardError().constData());
    return false;
}

void ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        kill();
}

void ServerProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

std::unique_ptr<httplib::Client> ServerProcess::client() const
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
    client->set_read_timeout(30);
    return client;
}

ServerProcess::Reply ServerProcess::call(const std::string &method, const std::string &path, const json &body,
                                         const std::string &bearer) const
{
    auto http = client();
    httplib::Headers headers;
    if (!bearer.empty())
        headers.emplace("Authorization", "Bearer " + bearer);
    const std::string payload = body.is_null() ? std::string() : body.dump();
    httplib::Result result = method == "GET" ? http->Get(path, headers)
        : method == "DELETE"                 ? http->Delete(path, headers)
        : method == "PATCH"                  ? http->Patch(path, headers, payload, "application/json")
                                             : http->Post(path, headers, payload, "application/json");
    if (!result) {
        qWarning("%s %s: no answer (%s)", method.c_str(), path.c_str(), httplib::to_string(result.error()).c_str());
        return {};
    }
    return {result->status, json::parse(result->body, nullptr, false)};
}

ServerProcess::Reply ServerProcess::identity(const std::string &method, const json &body) const
{
    return call("POST", "/identitytoolkit/v1/accounts:" + method + "?key=" + m_key, body);
}

ServerProcess::Reply ServerProcess::refresh(const std::string &refreshToken) const
{
    auto http = client();
    const auto result
        = http->Post("/securetoken/v1/token?key=" + m_key,
                     "grant_type=refresh_token&refresh_token=" + refreshToken, // base64url: nothing to escape
                     "application/x-www-form-urlencoded");
    if (!result)
        return {};
    return {result->status, json::parse(result->body, nullptr, false)};
}

std::string ServerProcess::documents() const
{
    return "/firestore/v1/projects/test-project/databases/(default)/documents";
}
