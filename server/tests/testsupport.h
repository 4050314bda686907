#pragma once

#include "serverprocess.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// What the server's test programs share: loopback fakes, a private PostgreSQL, raw HTTP, small helpers.

// Compares anything nlohmann::json can hold, printing both sides when they differ.
#define JSON_COMPARE(actual, expected)                                                                                 \
    do {                                                                                                               \
        const json actual_ = (actual);                                                                                 \
        const json expected_ = (expected);                                                                             \
        QVERIFY2(actual_ == expected_, (actual_.dump() + " != " + expected_.dump()).c_str());                          \
    } while (false)

struct Session
{
    std::string uid;
    std::string idToken;
    std::string refreshToken;
};

inline std::string errorOf(const ServerProcess::Reply &reply)
{
    return reply.body.is_object() && reply.body.contains("error") ? reply.body["error"].value("message", "") : "";
}

inline json field(const char *kind, const json &value)
{
    return {{kind, value}};
}

// An OpenAI-compatible model on loopback for hosted runs: answers at once, or late, or fails, or answers
// nonsense, as it is told to.
class FakeUpstream
{
public:
    FakeUpstream()
    {
        m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        m_server.Get("/v1/models", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content(modelsBody, "application/json");
        });
        m_server.Post("/v1/chat/completions", [this](const httplib::Request &request, httplib::Response &response) {
            ++requests;
            {
                std::lock_guard lock(m_lastBodyLock);
                lastBody = json::parse(request.body, nullptr, false);
            }
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            if (failing) {
                response.status = 500;
                return;
            }
            if (malformed) { // valid JSON of the wrong shape
                response.set_content(R"({"choices":[{"message":"not an object"}],"usage":[]})", "application/json");
                return;
            }
            response.set_content(
                R"({"choices":[{"message":{"content":"Four words came back."}}],"usage":{"total_tokens":21}})",
                "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~FakeUpstream()
    {
        m_server.stop();
        m_thread.join();
    }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port); }

    std::atomic<bool> failing = false;
    std::atomic<bool> malformed = false;
    std::atomic<int> delayMs = 0;
    std::atomic<int> requests = 0;
    json lastBody;
    std::string modelsBody = R"({"object":"list","data":[{"id":"first-model"},{"id":"second-model"}]})"; // set first

private:
    std::mutex m_lastBodyLock;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// A throwaway PostgreSQL cluster in a temporary folder, reached over its socket there. PostgreSQL refuses
// to run as root, so as root the cluster belongs to "nobody".
class PostgresCluster
{
public:
    PostgresCluster();
    ~PostgresCluster();
    [[nodiscard]] const std::string &connection() const { return m_connection; }

private:
    bool run(const QString &program, const QStringList &args);

    QTemporaryDir m_dir;
    std::string m_connection;
};

// Bytes written to the server as they are, and what came back until the server closed the connection or
// `waitMs` passed without it.
struct RawReply
{
    std::string bytes;
    bool closed = false; // the server closed the connection
    [[nodiscard]] int status() const; // of the first answer; 0 for none
    [[nodiscard]] int count() const; // answers in it
};
RawReply exchangeRaw(int port, const std::string &request, int waitMs = 5000);

// Runs `argc`/`argv` of a test object on SQLite, then on a private PostgreSQL cluster.
int runOnBothStores(QObject &test, int argc, char **argv);
