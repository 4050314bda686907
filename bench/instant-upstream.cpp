// An OpenAI-compatible chat-completions endpoint that answers at once (or after DELAY_MS, to play a slow
// model), for benchmarks only.
//   instant-upstream PORT [DELAY_MS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <thread>

int main(int argc, char **argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 0;
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_tcp_nodelay(true);
    server.Post("/v1/chat/completions", [delayMs](const httplib::Request &, httplib::Response &response) {
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        response.set_content(R"({"choices":[{"message":{"content":"An instant answer."}}],"usage":{"total_tokens":7}})",
                             "application/json");
    });
    const int bound
        = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return 1;
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    server.listen_after_bind();
}
