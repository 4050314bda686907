// An OpenAI-compatible chat-completions endpoint that answers at once (or after DELAY_MS, to play a slow
// model), for benchmarks only. It is served by the server's own HTTP layer: the server under test opens a
// connection per model call, and httplib's listen backlog of 5 drops connections under load, each drop
// costing the caller a one-second SYN retry that the figures would wrongly charge to the server.
//   instant-upstream PORT [DELAY_MS]
#include "httpserver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 0;
    HttpServer::Options options;
    options.port = argc > 1 ? std::atoi(argv[1]) : 0;
    options.maxConnectionsPerAddress = options.maxConnections;
    HttpServer server(
        options,
        [delayMs](const httplib::Request &request, httplib::Response &response) {
            if (request.method != "POST" || request.path != "/v1/chat/completions") {
                response.status = 404;
                return;
            }
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // The server's HTTP layer answers a handler that set no status with a 500.
            response.status = 200;
            response.set_content(
                R"({"choices":[{"message":{"content":"An instant answer."}}],"usage":{"total_tokens":7}})",
                "application/json");
        },
        [](httplib::Response &response, int status, const std::string &) { response.status = status; });
    std::string error;
    const int bound = server.bind(error);
    if (bound <= 0) {
        std::fprintf(stderr, "instant-upstream: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    server.run();
}
