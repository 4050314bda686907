#pragma once

#include "trustedproxies.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The server's HTTP/1.1 front. One thread reads and writes every connection (epoll, non-blocking) under
// deadlines: a whole request head and body must arrive within the request timeout, an idle kept-alive
// connection closes after the keep-alive timeout, and an answer must be taken within the write timeout.
// Only complete, well-framed requests reach the pool of workers that runs the handler, so a slow or
// silent client costs a socket and a buffer, never a worker. Pipelined requests are answered in order.
class HttpServer
{
public:
    struct Options
    {
        std::string host = "127.0.0.1";
        int port = 0; // 0: any free port
        size_t workers = 64;
        size_t maxHeadBytes = 64 * 1024;
        size_t maxBodyBytes = 1 << 20;
        int requestTimeoutMs = 15000;
        int keepAliveTimeoutMs = 5000;
        int writeTimeoutMs = 30000;
        size_t maxConnections = 4096;
        size_t maxConnectionsPerAddress = 256; // not applied to trusted proxies
        std::vector<std::string> trustedProxies;
        std::function<void()> workerStarted; // runs first on each worker thread
    };
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    // Fills in an error answer of the service's shape for refusals made before any handler runs.
    using ErrorWriter = std::function<void(httplib::Response &, int status, const std::string &message)>;

    HttpServer(Options options, Handler handler, ErrorWriter errorWriter);
    ~HttpServer();

    // Binds and listens; the bound port, or -1 with `error` set.
    int bind(std::string &error);
    // Serves until stop(); in-flight requests are answered before it returns.
    void run();
    // Safe from any thread.
    void stop();

    // The bytes of an answer on the wire (also used for answers written before a worker is involved).
    static std::string serialize(const httplib::Request *request, httplib::Response &response, bool keepAlive);

    // The answer to a request that a handler gives later, from another thread, so that waiting for it
    // (on the upstream model) holds no request worker. An answer never given is a 500.
    class Responder
    {
    public:
        Responder(Responder &&other) noexcept;
        Responder &operator=(Responder &&) = delete;
        ~Responder();
        void send(httplib::Response &response);

    private:
        friend class HttpServer;
        Responder(HttpServer *server, uint64_t connection, bool keepAlive, bool head);

        HttpServer *m_server;
        uint64_t m_connection;
        bool m_keepAlive;
        bool m_head;
    };
    // Called by a handler on a worker: the request it runs for is answered through the Responder, not
    // through the handler's response.
    static Responder answerLater();

private:
    struct Connection;
    struct Job
    {
        uint64_t connection;
        httplib::Request request;
        bool keepAlive;
    };
    struct Done
    {
        uint64_t connection;
        std::string bytes;
        bool keepAlive;
    };

    void work();
    void complete(uint64_t connection, std::string bytes, bool keepAlive);
    void accept();
    void onReadable(Connection &connection);
    void onWritable(Connection &connection);
    void advance(Connection &connection); // parses what was read and dispatches or refuses
    void refuse(Connection &connection, int status, const std::string &message);
    void send(Connection &connection, std::string bytes, bool keepAlive);
    void finishAnswer(Connection &connection);
    void close(uint64_t id);
    void drainCompletions();
    void sweep();
    void watch(Connection &connection, uint32_t events);

    Options m_options;
    Handler m_handler;
    ErrorWriter m_errorWriter;
    TrustedProxies m_proxies;
    int m_epoll;
    int m_wake; // eventfd: completions are ready, or stop() was called
    int m_listener = -1;
    std::atomic<bool> m_stopping = false;

    // The I/O thread's own state.
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> m_connections;
    std::unordered_map<std::string, size_t> m_perAddress;
    uint64_t m_nextId = 1;
    bool m_acceptPaused = false;

    std::mutex m_jobsLock;
    std::condition_variable m_jobsReady;
    std::deque<Job> m_jobs;
    bool m_workersStop = false;
    std::mutex m_doneLock;
    std::vector<Done> m_done;
    std::vector<std::thread> m_workers;
};
