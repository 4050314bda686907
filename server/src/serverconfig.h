#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Everything an operator can set, from flags first and the environment second.
struct ServerConfig
{
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string dataDir = "./scrivlo-data";
    std::string webAPIKey; // public: names this server to apps
    std::string projectId = "scrivlo-app";
    std::string signingKey; // secret: never printed
    std::string signingKeyFile;
    std::string publicURL; // where users reach this server (password-reset links); default from host:port
    size_t maxBodyBytes = 1 << 20;
    size_t threads = 64;
    int requestTimeoutSeconds = 15; // for a whole request head and body
    size_t maxConnections = 4096;
    size_t maxConnectionsPerAddress = 256;
    std::vector<std::string> trustedProxies; // reverse proxies whose X-Forwarded-For names the client
    size_t maxUpstreamCalls = 16; // hosted runs waiting on the model at once; more are answered 503
    int signupsPerHour = 30; // new accounts per client address and hour
    std::string smtpURL; // empty: reset mails wait in the outbox folder
    std::string mailFrom = "Scrivlo <no-reply@localhost>";
    std::string smtpUser; // from the environment only, like every secret
    std::string smtpPassword;
    int dailyAllowance = 50; // free hosted runs per account and UTC day
    std::string upstreamURL; // OpenAI-compatible base ending in /v1; empty: no hosted runs; "discover"
    std::string upstreamModel = "gpt-4o-mini";
    bool upstreamModelGiven = false; // by the operator, rather than the default
    std::string upstreamKey; // secret: from a file or the environment
    std::string upstreamKeyFile;
    size_t maxTextBytes = 100000; // the largest text a hosted run accepts
    std::string databaseURL; // PostgreSQL connection string; empty: SQLite in the data folder
    std::string latestVersion; // announced to apps that check for updates; empty: no update feed
    std::string downloadURL; // where that version is to be had
    bool metrics = false; // GET /metrics for Prometheus

    // Parses argv and the environment. Returns an error text for the operator, or nothing.
    std::optional<std::string> parse(const std::vector<std::string> &args);

    // Creates the data folder and fills in the keys that were not given: the signing key from its file, or
    // generated into the data folder (mode 0600); the web API key likewise (it is public).
    std::optional<std::string> prepare();

    // With --upstream-url discover: looks for a model server on this machine and takes its address and model
    // (the one given with --upstream-model when it lists that one), or none. What it found, for the operator.
    std::string discoverUpstream();
    static constexpr const char *noModelText
        = "This Scrivlo server has no AI model yet. Its operator can set one with --upstream-url.";

    static std::string usage();
};
