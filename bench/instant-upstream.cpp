// An OpenAI-compatible chat-completions endpoint that answers at once, for benchmarks only.
//   instant-upstream PORT
#include <cstdio>
#include <cstdlib>
#include <httplib.h>

int main(int argc, char **argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_tcp_nodelay(true);
    server.Post("/v1/chat/completions", [](const httplib::Request &, httplib::Response &response) {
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
