#include "api.h"
#include "context.h"
#include "crypto.h"
#include "documents.h"
#include "hosted.h"
#include "httpserver.h"
#include "identity.h"
#include "phone.h"
#include "router.h"
#include "serverconfig.h"
#include "upstream.h"

#include <csignal>
#include <cstdio>
#include <curl/curl.h>
#include <httplib.h>
#include <thread>

#ifndef SCRIVLO_SERVER_VERSION
#define SCRIVLO_SERVER_VERSION "dev"
#endif

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(ServerConfig::usage().c_str(), stdout);
        return 0;
    }
    if (!args.empty() && (args[0] == "--version" || args[0] == "-v")) {
        std::printf("scrivlo-server %s\n", SCRIVLO_SERVER_VERSION);
        return 0;
    }
    if (!crypto::init() || curl_global_init(CURL_GLOBAL_DEFAULT) != 0) {
        std::fputs("scrivlo-server: libsodium could not start\n", stderr);
        return 1;
    }
    ServerConfig config;
    if (auto error = config.parse(args)) {
        std::fprintf(stderr, "scrivlo-server: %s\nTry \"scrivlo-server --help\".\n", error->c_str());
        return 2;
    }
    if (auto error = config.prepare()) {
        std::fprintf(stderr, "scrivlo-server: %s\n", error->c_str());
        return 1;
    }

    const std::string upstreamState = config.discoverUpstream();

    // Signals are taken by one thread of our own, so that a stop is an orderly one.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ServerContext context(config);
    try {
        context.db.migrate();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "scrivlo-server: %s\n", error.what());
        return 1;
    }

    Router router;
    addIdentityRoutes(router, context);
    addDocumentRoutes(router, context);
    const Upstream upstream(config.upstreamURL, config.upstreamModel, config.upstreamKey);
    const auto hosted = std::make_shared<Hosted>(context, upstream);
    addHostedRoutes(router, hosted);
    addPhoneRoutes(router, context, hosted);
    // The feed the apps' update checks read: the newest version and where to get it.
    router.add("GET", "/updates/linux.json", [&config](const httplib::Request &, httplib::Response &response) {
        if (config.latestVersion.empty())
            api::sendError(response, ApiError(404, "No update feed."));
        else
            api::send(response, 200, {{"version", config.latestVersion}, {"url", config.downloadURL}});
    });
    if (config.metrics) {
        context.metrics.enable();
        router.setMetrics(&context.metrics);
        router.add("GET", "/metrics", [&context](const httplib::Request &, httplib::Response &response) {
            response.status = 200;
            response.set_content(context.metrics.render(), "text/plain; version=0.0.4; charset=utf-8");
        });
    }
    // Healthy means able to serve: the database answers a trivial query on this worker's connection.
    router.add("GET", "/healthz", [&context](const httplib::Request &, httplib::Response &response) {
        try {
            context.db.prepare("SELECT 1").run();
            api::send(response, 200, {{"status", "ok"}});
        } catch (const std::exception &) {
            api::send(response, 503, {{"status", "unavailable"}});
        }
    });

    HttpServer::Options options;
    options.host = config.host;
    options.port = config.port;
    options.workers = config.threads;
    options.maxBodyBytes = config.maxBodyBytes;
    options.requestTimeoutMs = config.requestTimeoutSeconds * 1000;
    options.maxConnections = config.maxConnections;
    options.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    options.trustedProxies = config.trustedProxies;
    options.workerStarted = [&context] { context.db.connectThisThread(); };
    HttpServer http(
        options,
        [&router](const httplib::Request &request, httplib::Response &response) { router.dispatch(request, response); },
        [](httplib::Response &response, int status, const std::string &message) {
            api::sendError(response, ApiError(status, message));
        });
    std::string error;
    const int port = http.bind(error);
    if (port <= 0) {
        std::fprintf(stderr, "scrivlo-server: cannot listen on %s:%d: %s\n", config.host.c_str(), config.port,
                     error.c_str());
        return 1;
    }
    std::printf("scrivlo-server listening on http://%s:%d\n", config.host.c_str(), port);
    std::printf("web API key: %s\n", config.webAPIKey.c_str());
    std::printf("project id: %s\n", config.projectId.c_str());
    std::printf("%s\n", upstreamState.c_str());
    std::fflush(stdout);

    std::thread stopper([&http, signals] {
        int received = 0;
        sigwait(&signals, &received);
        http.stop();
    });
    http.run();
    hosted->stop();
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return 0;
}
