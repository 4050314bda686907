#pragma once

#include <QProcess>
#include <QString>

#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

// The real scrivlo-server binary on a random loopback port, with a data folder of the test's choosing.
class ServerProcess
{
public:
    explicit ServerProcess(QString dataDir, QStringList extraArgs = {});

    // The store every server of the run uses: empty for SQLite in the data folder, or a PostgreSQL
    // connection string.
    static inline std::string store;
    ~ServerProcess();

    bool start();
    void stop();
    void kill(); // SIGKILL, as a crash would

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] const std::string &webAPIKey() const { return m_key; }
    [[nodiscard]] std::unique_ptr<httplib::Client> client() const;

    struct Reply
    {
        int status = 0;
        json body;
    };
    // One JSON request; `path` is everything after the origin.
    Reply call(const std::string &method, const std::string &path, const json &body = nullptr,
               const std::string &bearer = {}) const;
    Reply identity(const std::string &method, const json &body) const; // accounts:… with ?key=
    Reply refresh(const std::string &refreshToken) const; // form-encoded, like the app
    [[nodiscard]] std::string documents() const; // "/firestore/v1/projects/…/documents"

private:
    QString m_dataDir;
    QStringList m_extraArgs;
    QProcess m_process;
    int m_port = 0;
    std::string m_key;
};
