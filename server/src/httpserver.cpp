#include "httpserver.h"

#include "httpparser.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTickMs = 100;
constexpr int kDrainMs = 2000; // how long a closing connection's leftover input is read and dropped
constexpr size_t kDrainBytes = 1 << 20;
constexpr int kStopGraceMs = 10000;

// The worker's current request, for answerLater().
struct Current
{
    HttpServer *server = nullptr;
    uint64_t connection = 0;
    bool keepAlive = false;
    bool head = false;
    bool deferred = false;
};
thread_local Current t_current;

const char *reason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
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
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 417:
        return "Expectation Failed";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

bool equalsNoCase(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

std::string peerAddress(const sockaddr_storage &address, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    return TrustedProxies::normalize(text).value_or(text);
}

} // namespace

struct HttpServer::Connection
{
    enum class Phase {
        Reading,
        Working, // a worker has the request
        Writing,
        Draining, // the answer is out and our side shut: what the client still sends is dropped
    };

    Connection(uint64_t id_, int fd_, HttpParser::Limits limits)
        : id(id_)
        , fd(fd_)
        , parser(limits)
    { }

    uint64_t id;
    int fd;
    std::string peer;
    int peerPort = 0;
    bool countedForPeer = false;
    HttpParser parser;
    std::string in;
    std::string out;
    size_t written = 0;
    size_t drained = 0;
    Phase phase = Phase::Reading;
    bool idle = true; // between requests, no byte of the next one yet
    bool peerClosed = false;
    bool continueSent = false;
    bool keepAlive = true; // of the answer being written
    bool closed = false;
    Clock::time_point deadline;
};

HttpServer::HttpServer(Options options, Handler handler, ErrorWriter errorWriter)
    : m_options(std::move(options))
    , m_handler(std::move(handler))
    , m_errorWriter(std::move(errorWriter))
    , m_proxies(m_options.trustedProxies)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
    , m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{ }

HttpServer::~HttpServer()
{
    for (auto &[id, connection] : m_connections)
        if (!connection->closed)
            ::close(connection->fd);
    for (const int fd : {m_listener, m_epoll, m_wake})
        if (fd >= 0)
            ::close(fd);
}

int HttpServer::bind(std::string &error)
{
    std::string host = m_options.host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(m_options.port);
    if (const int status = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
        status != 0) {
        error = gai_strerror(status);
        return -1;
    }
    for (addrinfo *candidate = found; candidate && m_listener < 0; candidate = candidate->ai_next) {
        const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            m_listener = fd;
        else
            ::close(fd);
    }
    freeaddrinfo(found);
    if (m_listener < 0) {
        error = std::strerror(errno);
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length);
    int boundPort = 0;
    peerAddress(bound, boundPort);
    return boundPort;
}

void HttpServer::stop()
{
    m_stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

void HttpServer::watch(Connection &connection, uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = connection.id;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.fd, &event);
}

void HttpServer::run()
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = 0; // the listener
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener, &event);
    event.data.u64 = UINT64_MAX; // the wake-up
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    for (size_t i = 0; i < m_options.workers; ++i)
        m_workers.emplace_back([this] {
            if (m_options.workerStarted)
                m_options.workerStarted();
            work();
        });

    std::vector<epoll_event> events(256);
    auto lastSweep = Clock::now();
    std::optional<Clock::time_point> stopBy;
    std::vector<uint64_t> graveyard;
    while (true) {
        if (m_stopping && !stopBy) {
            // Stop taking new requests; let those in flight be answered.
            stopBy = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
            for (auto &[id, connection] : m_connections)
                if (connection->phase == Connection::Phase::Reading || connection->phase == Connection::Phase::Draining)
                    close(id);
        }
        if (stopBy) {
            const bool busy = std::any_of(m_connections.begin(), m_connections.end(), [](const auto &entry) {
                return !entry.second->closed
                    && (entry.second->phase == Connection::Phase::Working
                        || entry.second->phase == Connection::Phase::Writing);
            });
            if (!busy || Clock::now() > *stopBy)
                break;
        }
        const int count = epoll_wait(m_epoll, events.data(), int(events.size()), kTickMs);
        for (int i = 0; i < count; ++i) {
            const uint64_t id = events[size_t(i)].data.u64;
            const uint32_t what = events[size_t(i)].events;
            if (id == 0) {
                accept();
                continue;
            }
            if (id == UINT64_MAX) {
                drainCompletions();
                continue;
            }
            const auto found = m_connections.find(id);
            if (found == m_connections.end() || found->second->closed)
                continue;
            Connection &connection = *found->second;
            if (what & (EPOLLHUP | EPOLLERR))
                close(id);
            else if (what & EPOLLOUT)
                onWritable(connection);
            else if (what & EPOLLIN)
                onReadable(connection);
        }
        if (Clock::now() - lastSweep >= std::chrono::milliseconds(kTickMs)) {
            lastSweep = Clock::now();
            sweep();
        }
        for (auto it = m_connections.begin(); it != m_connections.end();)
            it = it->second->closed ? m_connections.erase(it) : std::next(it);
    }

    {
        std::lock_guard lock(m_jobsLock);
        m_workersStop = true;
    }
    m_jobsReady.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    for (auto &[id, connection] : m_connections)
        close(id);
    m_connections.clear();
}

void HttpServer::accept()
{
    while (true) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd
            = accept4(m_listener, reinterpret_cast<sockaddr *>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop listening for a tick rather than spin on the same error.
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
                m_acceptPaused = true;
                return;
            }
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        int port = 0;
        const std::string peer = peerAddress(address, port);
        const bool proxy = m_proxies.contains(peer);
        const bool full = m_connections.size() >= m_options.maxConnections;
        if (full || (!proxy && m_perAddress[peer] >= m_options.maxConnectionsPerAddress)) {
            httplib::Response refusal;
            m_errorWriter(refusal, full ? 503 : 429, full ? "The server is busy." : "Too many connections.");
            const std::string bytes = serialize(nullptr, refusal, false);
            [[maybe_unused]] const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            if (m_perAddress[peer] == 0)
                m_perAddress.erase(peer);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const uint64_t id = ++m_nextId;
        auto connection
            = std::make_unique<Connection>(id, fd, HttpParser::Limits{m_options.maxHeadBytes, m_options.maxBodyBytes});
        connection->peer = peer;
        connection->peerPort = port;
        connection->deadline = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
        if (!proxy) {
            ++m_perAddress[peer];
            connection->countedForPeer = true;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        m_connections.emplace(id, std::move(connection));
    }
}

void HttpServer::onReadable(Connection &connection)
{
    char buffer[64 * 1024];
    for (int reads = 0; reads < 4; ++reads) {
        const ssize_t count = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            if (connection.phase == Connection::Phase::Draining) {
                connection.drained += size_t(count);
                if (connection.drained > kDrainBytes)
                    return close(connection.id);
                continue;
            }
            connection.in.append(buffer, size_t(count));
            if (connection.idle) {
                connection.idle = false;
                connection.deadline = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
            }
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The client is done sending (or gone): answer what it sent in full, then close.
        if (connection.phase == Connection::Phase::Draining || count < 0)
            return close(connection.id);
        connection.peerClosed = true;
        break;
    }
    if (connection.phase == Connection::Phase::Reading)
        advance(connection);
    if (!connection.closed && connection.peerClosed && connection.phase == Connection::Phase::Reading)
        close(connection.id);
}

void HttpServer::advance(Connection &connection)
{
    const HttpParser::Result result = connection.parser.parse(connection.in);
    if (result == HttpParser::Result::NeedMore) {
        if (connection.parser.expectsContinue() && connection.parser.headDone() && !connection.continueSent) {
            connection.continueSent = true;
            static const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const auto sent
                = ::send(connection.fd, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        return;
    }
    if (result == HttpParser::Result::Failed)
        return refuse(connection, connection.parser.errorStatus(), connection.parser.errorMessage());

    Job job{connection.id, std::move(connection.parser.request()), connection.parser.keepAlive() && !m_stopping};
    job.request.remote_addr = m_proxies.clientOf(connection.peer, job.request);
    job.request.remote_port = connection.peerPort;
    connection.parser.reset();
    connection.continueSent = false;
    connection.phase = Connection::Phase::Working;
    watch(connection, 0);
    {
        std::lock_guard lock(m_jobsLock);
        m_jobs.push_back(std::move(job));
    }
    m_jobsReady.notify_one();
}

void HttpServer::refuse(Connection &connection, int status, const std::string &message)
{
    httplib::Response response;
    m_errorWriter(response, status, message);
    send(connection, serialize(nullptr, response, false), false);
}

void HttpServer::send(Connection &connection, std::string bytes, bool keepAlive)
{
    connection.out = std::move(bytes);
    connection.written = 0;
    connection.keepAlive = keepAlive && !m_stopping;
    connection.phase = Connection::Phase::Writing;
    connection.deadline = Clock::now() + std::chrono::milliseconds(m_options.writeTimeoutMs);
    onWritable(connection);
}

void HttpServer::onWritable(Connection &connection)
{
    if (connection.phase != Connection::Phase::Writing)
        return;
    while (connection.written < connection.out.size()) {
        const ssize_t count = ::send(connection.fd, connection.out.data() + connection.written,
                                     connection.out.size() - connection.written, MSG_NOSIGNAL);
        if (count > 0) {
            connection.written += size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return watch(connection, EPOLLOUT);
        return close(connection.id);
    }
    finishAnswer(connection);
}

void HttpServer::finishAnswer(Connection &connection)
{
    connection.out = std::string();
    if (!connection.keepAlive) {
        // Shut our side and drop what the client still sends for a moment, so that the answer is read
        // rather than lost to a reset.
        ::shutdown(connection.fd, SHUT_WR);
        connection.in.clear();
        connection.phase = Connection::Phase::Draining;
        connection.deadline = Clock::now() + std::chrono::milliseconds(kDrainMs);
        if (connection.peerClosed)
            return close(connection.id);
        return watch(connection, EPOLLIN);
    }
    connection.phase = Connection::Phase::Reading;
    if (connection.in.empty()) {
        if (connection.peerClosed)
            return close(connection.id);
        connection.idle = true;
        connection.deadline = Clock::now() + std::chrono::milliseconds(m_options.keepAliveTimeoutMs);
        return watch(connection, EPOLLIN);
    }
    // A pipelined request already waits in the buffer.
    connection.idle = false;
    connection.deadline = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
    watch(connection, connection.peerClosed ? 0u : uint32_t(EPOLLIN));
    advance(connection);
    if (!connection.closed && connection.peerClosed && connection.phase == Connection::Phase::Reading)
        close(connection.id);
}

void HttpServer::close(uint64_t id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end() || found->second->closed)
        return;
    Connection &connection = *found->second;
    connection.closed = true;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
    ::close(connection.fd);
    if (connection.countedForPeer) {
        const auto count = m_perAddress.find(connection.peer);
        if (count != m_perAddress.end() && --count->second == 0)
            m_perAddress.erase(count);
    }
    connection.in = std::string();
    connection.out = std::string();
}

void HttpServer::drainCompletions()
{
    uint64_t ignored = 0;
    [[maybe_unused]] const auto read = ::read(m_wake, &ignored, sizeof ignored);
    std::vector<Done> done;
    {
        std::lock_guard lock(m_doneLock);
        done.swap(m_done);
    }
    for (Done &answer : done) {
        const auto found = m_connections.find(answer.connection);
        if (found == m_connections.end() || found->second->closed || found->second->phase != Connection::Phase::Working)
            continue; // the client left meanwhile
        send(*found->second, std::move(answer.bytes), answer.keepAlive);
    }
}

void HttpServer::sweep()
{
    const auto now = Clock::now();
    if (m_acceptPaused && !m_stopping) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = 0;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener, &event);
        m_acceptPaused = false;
    }
    for (auto &[id, connection] : m_connections) {
        if (connection->closed || connection->phase == Connection::Phase::Working || now < connection->deadline)
            continue;
        if (connection->phase == Connection::Phase::Reading && !connection->idle)
            refuse(*connection, 408, "The request took too long to arrive.");
        else
            close(id);
    }
}

void HttpServer::work()
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_jobsLock);
            m_jobsReady.wait(lock, [this] { return m_workersStop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        httplib::Response response;
        t_current = {this, job.connection, job.keepAlive, job.request.method == "HEAD", false};
        try {
            m_handler(job.request, response);
        } catch (...) {
            response = httplib::Response();
            m_errorWriter(response, 500, "Internal error.");
        }
        const bool deferred = t_current.deferred;
        t_current = {};
        if (deferred)
            continue;
        if (response.status < 100 || response.status > 599) {
            response = httplib::Response();
            m_errorWriter(response, 500, "Internal error.");
        }
        const bool keepAlive = job.keepAlive && !equalsNoCase(response.get_header_value("Connection"), "close");
        complete(job.connection, serialize(&job.request, response, keepAlive), keepAlive);
    }
}

void HttpServer::complete(uint64_t connection, std::string bytes, bool keepAlive)
{
    {
        std::lock_guard lock(m_doneLock);
        m_done.push_back({connection, std::move(bytes), keepAlive});
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

HttpServer::Responder HttpServer::answerLater()
{
    t_current.deferred = true;
    return Responder(t_current.server, t_current.connection, t_current.keepAlive, t_current.head);
}

HttpServer::Responder::Responder(HttpServer *server, uint64_t connection, bool keepAlive, bool head)
    : m_server(server)
    , m_connection(connection)
    , m_keepAlive(keepAlive)
    , m_head(head)
{ }

HttpServer::Responder::Responder(Responder &&other) noexcept
    : m_server(std::exchange(other.m_server, nullptr))
    , m_connection(other.m_connection)
    , m_keepAlive(other.m_keepAlive)
    , m_head(other.m_head)
{ }

HttpServer::Responder::~Responder()
{
    if (!m_server)
        return;
    httplib::Response failed;
    m_server->m_errorWriter(failed, 500, "Internal error.");
    send(failed);
}

void HttpServer::Responder::send(httplib::Response &response)
{
    if (!m_server)
        return;
    httplib::Request request;
    request.method = m_head ? "HEAD" : "GET";
    const bool keepAlive = m_keepAlive && !equalsNoCase(response.get_header_value("Connection"), "close");
    m_server->complete(m_connection, serialize(&request, response, keepAlive), keepAlive);
    m_server = nullptr;
}

std::string HttpServer::serialize(const httplib::Request *request, httplib::Response &response, bool keepAlive)
{
    const int status = response.status;
    const bool hasBody = status >= 200 && status != 204 && status != 304;
    std::string out = "HTTP/1.1 " + std::to_string(status) + ' ' + reason(status) + "\r\n";
    for (const auto &[name, value] : response.headers) {
        if (equalsNoCase(name, "Content-Length") || equalsNoCase(name, "Connection")
            || equalsNoCase(name, "Transfer-Encoding") || name.find_first_of("\r\n:") != std::string::npos
            || value.find_first_of("\r\n") != std::string::npos)
            continue;
        out += name + ": " + value + "\r\n";
    }
    // Error answers name what was asked for: never let a browser read them as anything but their type.
    if (!response.has_header("X-Content-Type-Options"))
        out += "X-Content-Type-Options: nosniff\r\n";
    if (hasBody)
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (hasBody && !(request && request->method == "HEAD"))
        out += response.body;
    return out;
}
