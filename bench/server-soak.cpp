// A bounded soak of a running scrivlo-server (started by bench/server-soak behind --trusted-proxy 127.0.0.1,
// so that each kind of client has an address of its own): sign-ins, document traffic and hosted runs
// against a slow model, mixed with abusive clients (slow heads, deep bodies, oversized chunked bodies,
// password guessing). Meanwhile the health check is timed and the server's memory sampled.
//   server-soak BASE_PORT WEB_API_KEY SERVER_PID SECONDS
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

int g_port = 0;
std::string g_key;
std::atomic<bool> g_stop = false;
std::atomic<long> g_ok = 0, g_refused = 0, g_failed = 0, g_abuse = 0;

httplib::Client client(const std::string &address)
{
    httplib::Client http("127.0.0.1", g_port);
    http.set_read_timeout(30);
    http.set_default_headers({{"X-Forwarded-For", address}});
    return http;
}

void tally(const httplib::Result &result)
{
    if (!result)
        ++g_failed;
    else if (result->status < 300)
        ++g_ok;
    else if (result->status < 500 || result->status == 503)
        ++g_refused;
    else
        ++g_failed;
}

std::string signUp(httplib::Client &http, const std::string &email)
{
    const auto reply = http.Post("/identitytoolkit/v1/accounts:signUp?key=" + g_key,
                                 json{{"email", email}, {"password", "soak-password"}}.dump(), "application/json");
    const json body = reply ? json::parse(reply->body, nullptr, false) : json();
    return body.is_object() ? body.value("idToken", "") + "|" + body.value("localId", "") : "|";
}

int rawConnection()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(g_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long rssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: server-soak PORT WEB_API_KEY SERVER_PID SECONDS\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    g_port = std::atoi(argv[1]);
    g_key = argv[2];
    const pid_t server = pid_t(std::atoi(argv[3]));
    const int seconds = std::max(10, std::atoi(argv[4]));
    std::vector<std::thread> threads;

    // Users: each signs up once, then signs in, writes, lists, queries and runs prompts, in a loop.
    for (int user = 0; user < 6; ++user)
        threads.emplace_back([user] {
            auto http = client("198.51.100." + std::to_string(user + 1));
            const std::string email = "soak" + std::to_string(user) + "@example.org";
            const std::string session = signUp(http, email);
            const std::string token = session.substr(0, session.find('|'));
            const std::string uid = session.substr(session.find('|') + 1);
            const httplib::Headers bearer{{"Authorization", "Bearer " + token}};
            const std::string docs = "/firestore/v1/projects/scrivlo-app/databases/(default)/documents/users/" + uid;
            for (long i = 0; !g_stop; ++i) {
                switch (i % 5) {
                case 0:
                    tally(http.Post("/identitytoolkit/v1/accounts:signInWithPassword?key=" + g_key,
                                    json{{"email", email}, {"password", "soak-password"}}.dump(), "application/json"));
                    break;
                case 1:
                    tally(http.Patch(docs + "/prompts/P-" + std::to_string(i % 50), bearer,
                                     R"({"fields":{"title":{"stringValue":"Soak"},"order":{"integerValue":"1"}}})",
                                     "application/json"));
                    break;
                case 2:
                    tally(http.Get(docs + "/prompts?pageSize=20", bearer));
                    break;
                case 3:
                    tally(http.Post(docs + ":runQuery", bearer,
                                    R"({"structuredQuery":{"from":[{"collectionId":"prompts"}]}})", "application/json"));
                    break;
                default:
                    tally(http.Post("/api/run", bearer, R"({"instruction":"Fix it.","text":"teh cat"})",
                                    "application/json"));
                }
            }
        });

    // Slow heads: forty connections that send a request a byte at a time, opened again as they are cut off.
    threads.emplace_back([] {
        const std::string head = "POST /api/track HTTP/1.1\r\nHost: soak\r\nContent-Length: 2\r\n\r\n{}";
        std::vector<std::pair<int, size_t>> slow;
        while (!g_stop) {
            while (slow.size() < 40)
                slow.emplace_back(rawConnection(), 0);
            for (auto &[fd, sent] : slow) {
                if (fd < 0 || ::send(fd, head.data() + sent % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT) <= 0) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = -1;
                    ++g_abuse;
                }
                ++sent;
            }
            slow.erase(std::remove_if(slow.begin(), slow.end(), [](const auto &entry) { return entry.first < 0; }),
                       slow.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        for (const auto &[fd, sent] : slow)
            ::close(fd);
    });
    // Deep bodies, oversized chunked bodies and password guesses, each from an address of its own.
    threads.emplace_back([] {
        auto http = client("203.0.113.10");
        const std::string deep = std::string(200000, '[') + std::string(200000, ']');
        while (!g_stop) {
            http.Post("/identitytoolkit/v1/accounts:signUp?key=" + g_key, deep, "application/json");
            ++g_abuse;
        }
    });
    threads.emplace_back([] {
        const std::string head = "POST /api/track HTTP/1.1\r\nHost: soak\r\nTransfer-Encoding: chunked\r\n\r\n";
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
        while (!g_stop) {
            const int fd = rawConnection();
            if (fd < 0)
                continue;
            ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            for (int i = 0; i < 80 && ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0; ++i) { }
            ::close(fd);
            ++g_abuse;
        }
    });
    threads.emplace_back([] {
        auto http = client("203.0.113.20");
        for (long i = 0; !g_stop; ++i) {
            http.Post("/identitytoolkit/v1/accounts:signInWithPassword?key=" + g_key,
                      json{{"email", "soak0@example.org"}, {"password", "guess-" + std::to_string(i)}}.dump(),
                      "application/json");
            ++g_abuse;
        }
    });

    // The health check every 100 ms on a fresh connection, and the server's memory every second.
    std::vector<double> health;
    long unanswered = 0;
    std::vector<long> memory;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto nextSample = Clock::now();
    while (Clock::now() < end && ::kill(server, 0) == 0) {
        httplib::Client probe("127.0.0.1", g_port);
        probe.set_read_timeout(5);
        const auto started = Clock::now();
        const auto reply = probe.Get("/healthz");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (reply && reply->status == 200)
            health.push_back(ms);
        else
            ++unanswered;
        if (Clock::now() >= nextSample) {
            memory.push_back(rssKiB(server));
            nextSample += std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool running = ::kill(server, 0) == 0;
    g_stop = true;
    for (std::thread &thread : threads)
        thread.join();

    std::sort(health.begin(), health.end());
    const double worst = health.empty() ? 0 : health.back();
    const double p99 = health.empty() ? 0 : health[health.size() * 99 / 100];
    const size_t warm = memory.size() / 5; // after the first fifth, once caches and pools have grown
    const double settled = memory.size() > warm ? double(memory[warm]) / 1024 : 0;
    const double last = memory.empty() ? 0 : double(memory.back()) / 1024;
    const double peak = memory.empty() ? 0 : double(*std::max_element(memory.begin(), memory.end())) / 1024;
    std::printf("soak of %d s: %ld answered, %ld refused (limits), %ld failed; %ld abusive requests\n", seconds,
                g_ok.load(), g_refused.load(), g_failed.load(), g_abuse.load());
    std::printf("health check: %zu answered, %ld not, p99 %.1f ms, slowest %.1f ms (goal: every one under 100 ms)\n",
                health.size(), unanswered, p99, worst);
    std::printf("server memory: %.1f MiB after warm-up, %.1f MiB at the end, %.1f MiB at most "
                "(goal: flat, within 20%% of the warm-up figure)\n",
                settled, last, peak);
    std::printf("server process: %s (goal: never exits)\n", running ? "still running" : "EXITED");
    const bool met = running && unanswered == 0 && worst < 100 && last <= settled * 1.2;
    return met ? 0 : 1;
}
