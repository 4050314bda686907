#include "serverconfig.h"

#include "crypto.h"
#include "localmodels.h"
#include "trustedproxies.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool readFile(const fs::path &path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    out = trimmed(out);
    return true;
}

bool writePrivateFile(const fs::path &path, const std::string &content, mode_t mode)
{
    // Created with its mode from the start, never readable by others for a moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = content + '\n';
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    const bool done = written && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

// A key kept in the data folder: read when present, generated once otherwise.
std::optional<std::string> keepKey(std::string &key, const fs::path &path, mode_t mode, size_t bytes)
{
    if (!key.empty())
        return std::nullopt;
    if (readFile(path, key) && !key.empty())
        return std::nullopt;
    key = crypto::randomToken(bytes);
    if (!writePrivateFile(path, key, mode))
        return "cannot write " + path.string();
    return std::nullopt;
}

} // namespace

std::optional<std::string> ServerConfig::parse(const std::vector<std::string> &args)
{
    std::string listen = env("SCRIVLO_LISTEN");
    if (const auto v = env("SCRIVLO_DATA"); !v.empty())
        dataDir = v;
    if (const auto v = env("SCRIVLO_WEB_API_KEY"); !v.empty())
        webAPIKey = v;
    if (const auto v = env("SCRIVLO_PROJECT_ID"); !v.empty())
        projectId = v;
    if (const auto v = env("SCRIVLO_SIGNING_KEY"); !v.empty())
        signingKey = v;
    if (const auto v = env("SCRIVLO_SIGNING_KEY_FILE"); !v.empty())
        signingKeyFile = v;
    if (const auto v = env("SCRIVLO_PUBLIC_URL"); !v.empty())
        publicURL = v;
    if (const auto v = env("SCRIVLO_SMTP_URL"); !v.empty())
        smtpURL = v;
    if (const auto v = env("SCRIVLO_MAIL_FROM"); !v.empty())
        mailFrom = v;
    if (const auto v = env("SCRIVLO_DATABASE_URL"); !v.empty())
        databaseURL = v;
    if (const auto v = env("SCRIVLO_UPSTREAM_URL"); !v.empty())
        upstreamURL = v;
    if (const auto v = env("SCRIVLO_UPSTREAM_MODEL"); !v.empty()) {
        upstreamModel = v;
        upstreamModelGiven = true;
    }
    if (const auto v = env("SCRIVLO_UPSTREAM_KEY"); !v.empty())
        upstreamKey = v;
    if (const auto v = env("SCRIVLO_UPSTREAM_KEY_FILE"); !v.empty())
        upstreamKeyFile = v;
    std::string metricsFlag = env("SCRIVLO_METRICS");
    if (const auto v = env("SCRIVLO_TRUSTED_PROXIES"); !v.empty()) {
        for (size_t start = 0; start <= v.size();) {
            const size_t comma = std::min(v.find(',', start), v.size());
            if (const auto proxy = trimmed(v.substr(start, comma - start)); !proxy.empty())
                trustedProxies.push_back(proxy);
            start = comma + 1;
        }
    }
    smtpUser = env("SCRIVLO_SMTP_USER");
    smtpPassword = env("SCRIVLO_SMTP_PASSWORD");

    const auto number = [](const std::string &text) { return std::strtoull(text.c_str(), nullptr, 10); };
    const std::map<std::string, std::function<void(const std::string &)>> flags{
        {"--listen", [&](const std::string &v) { listen = v; }},
        {"--data", [&](const std::string &v) { dataDir = v; }},
        {"--web-api-key", [&](const std::string &v) { webAPIKey = v; }},
        {"--project-id", [&](const std::string &v) { projectId = v; }},
        {"--signing-key-file", [&](const std::string &v) { signingKeyFile = v; }},
        {"--public-url", [&](const std::string &v) { publicURL = v; }},
        {"--max-body", [&](const std::string &v) { maxBodyBytes = number(v); }},
        {"--threads", [&](const std::string &v) { threads = number(v); }},
        {"--request-timeout",
         [&](const std::string &v) { requestTimeoutSeconds = int(std::min<unsigned long long>(number(v), 3600)); }},
        {"--max-connections", [&](const std::string &v) { maxConnections = number(v); }},
        {"--max-connections-per-address", [&](const std::string &v) { maxConnectionsPerAddress = number(v); }},
        {"--trusted-proxy", [&](const std::string &v) { trustedProxies.push_back(v); }},
        {"--max-upstream-calls", [&](const std::string &v) { maxUpstreamCalls = number(v); }},
        {"--signups-per-hour",
         [&](const std::string &v) { signupsPerHour = int(std::min<unsigned long long>(number(v), 1000000)); }},
        {"--smtp-url", [&](const std::string &v) { smtpURL = v; }},
        {"--mail-from", [&](const std::string &v) { mailFrom = v; }},
        {"--daily-allowance",
         [&](const std::string &v) { dailyAllowance = int(std::min<unsigned long long>(number(v), 1000000)); }},
        {"--upstream-url", [&](const std::string &v) { upstreamURL = v; }},
        {"--upstream-model",
         [&](const std::string &v) {
             upstreamModel = v;
             upstreamModelGiven = true;
         }},
        {"--upstream-key-file", [&](const std::string &v) { upstreamKeyFile = v; }},
        {"--max-text", [&](const std::string &v) { maxTextBytes = number(v); }},
        {"--database", [&](const std::string &v) { databaseURL = v; }},
        {"--latest-version", [&](const std::string &v) { latestVersion = v; }},
        {"--download-url", [&](const std::string &v) { downloadURL = v; }},
        {"--metrics", [&](const std::string &v) { metricsFlag = v; }},
    };
    for (size_t i = 0; i < args.size(); i += 2) {
        const auto flag = flags.find(args[i]);
        if (flag == flags.end() || i + 1 >= args.size())
            return "unknown option or missing value: " + args[i];
        flag->second(args[i + 1]);
    }

    if (metricsFlag == "true" || metricsFlag == "false")
        metrics = metricsFlag == "true";
    else if (!metricsFlag.empty())
        return "--metrics takes true or false";
    if (!listen.empty()) {
        const auto colon = listen.rfind(':');
        if (colon == std::string::npos)
            return "--listen needs HOST:PORT";
        host = listen.substr(0, colon);
        char *end = nullptr;
        const long number = std::strtol(listen.c_str() + colon + 1, &end, 10);
        if (*end != '\0' || number < 0 || number > 65535)
            return "--listen needs a port from 0 to 65535";
        port = int(number);
    }
    for (const char c : projectId)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return "the project id may hold only letters, digits and hyphens";
    if (projectId.empty() || maxBodyBytes < 1024)
        return "the project id must not be empty and --max-body must be at least 1024";
    if (!smtpURL.empty() && smtpURL.rfind("smtp://", 0) != 0 && smtpURL.rfind("smtps://", 0) != 0)
        return "--smtp-url must start with smtp:// or smtps://";
    if (mailFrom.find_first_of("\r\n") != std::string::npos)
        return "--mail-from must be one line";
    if (!upstreamURL.empty() && upstreamURL != "discover" && upstreamURL.rfind("http://", 0) != 0
        && upstreamURL.rfind("https://", 0) != 0)
        return "--upstream-url must start with http:// or https://, or be \"discover\"";
    if (threads < 2 || threads > 1024)
        return "--threads must be from 2 to 1024";
    if (requestTimeoutSeconds < 1)
        return "--request-timeout must be at least 1 second";
    if (maxConnections < 16 || maxConnectionsPerAddress < 1 || maxUpstreamCalls < 1)
        return "--max-connections must be at least 16, and the per-address and upstream limits at least 1";
    for (const std::string &proxy : trustedProxies)
        if (!TrustedProxies::normalize(proxy))
            return "--trusted-proxy needs an IP address, not \"" + proxy + "\"";
    return std::nullopt;
}

std::optional<std::string> ServerConfig::prepare()
{
    std::error_code error;
    fs::create_directories(dataDir, error);
    if (error)
        return "cannot create the data folder " + dataDir + ": " + error.message();
    fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::replace, error);

    if (signingKey.empty() && !signingKeyFile.empty()) {
        if (!readFile(signingKeyFile, signingKey) || signingKey.empty())
            return "cannot read the signing key from " + signingKeyFile;
    }
    if (upstreamKey.empty() && !upstreamKeyFile.empty()) {
        if (!readFile(upstreamKeyFile, upstreamKey) || upstreamKey.empty())
            return "cannot read the upstream key from " + upstreamKeyFile;
    }
    if (auto failed = keepKey(signingKey, fs::path(dataDir) / "signing.key", 0600, 32))
        return failed;
    if (auto failed = keepKey(webAPIKey, fs::path(dataDir) / "web-api-key", 0644, 27))
        return failed;
    if (publicURL.empty())
        publicURL = "http://" + (host == "0.0.0.0" ? std::string("127.0.0.1") : host) + ':' + std::to_string(port);
    while (!publicURL.empty() && publicURL.back() == '/')
        publicURL.pop_back();
    return std::nullopt;
}

std::string ServerConfig::discoverUpstream()
{
    if (upstreamURL != "discover")
        return upstreamURL.empty() ? noModelText : "model: " + upstreamModel + " at " + upstreamURL;
    const auto found = localmodels::find(localmodels::addresses(), upstreamModelGiven ? upstreamModel : "");
    if (!found) {
        upstreamURL.clear();
        return noModelText;
    }
    upstreamURL = found->baseURL;
    upstreamModel = found->model;
    return "model: " + upstreamModel + " at " + upstreamURL;
}

std::string ServerConfig::usage()
{
    return R"(Usage: scrivlo-server [OPTION…]
Scrivlo's own server: accounts, secure tokens and documents for the Scrivlo app.

  --listen HOST:PORT        address to serve plain HTTP on (default 127.0.0.1:8787; port 0 picks one)
  --data DIR                data folder: database, keys, password-reset outbox (default ./scrivlo-data)
  --web-api-key KEY         public key that apps send as ?key= (default: generated into the data folder)
  --project-id ID           project under which documents live (default scrivlo-app)
  --signing-key-file FILE   secret key that signs identity tokens (default: generated into the data folder)
  --public-url URL          address users reach this server at, for password-reset links
  --max-body BYTES          largest request body accepted (default 1048576)
  --threads N               worker threads that run requests (default 64); connections wait for a
                            worker only once their whole request has arrived
  --request-timeout SECONDS time a client has to send a whole request head and body (default 15)
  --max-connections N       open connections at once (default 4096)
  --max-connections-per-address N
                            open connections from one client address (default 256; trusted proxies
                            are not limited)
  --trusted-proxy ADDRESS   a reverse proxy in front of this server (repeatable): for its requests the
                            client address comes from X-Forwarded-For, for the limits kept per address
  --max-upstream-calls N    hosted runs waiting on the model at once; more are told to retry (default 16)
  --signups-per-hour N      new accounts per client address and hour (default 30)
  --smtp-url URL            SMTP relay for password-reset mail (smtp://host:587 or smtps://host:465);
                            without one, mail waits in DATA/outbox for the operator
  --mail-from ADDRESS       sender of that mail (default "Scrivlo <no-reply@localhost>")
  --daily-allowance N       free hosted runs per account and UTC day (default 50)
  --upstream-url URL        OpenAI-compatible base, ending in /v1, that hosted runs use (llama.cpp,
                            Ollama, a provider); without one the hosted service answers 503.
                            "discover" takes the first model of the first model server found on this
                            machine (Ollama, llama.cpp, LocalAI, LM Studio on their usual ports;
                            SCRIVLO_LOCAL_MODEL_URLS, space-separated, replaces that list)
  --upstream-model MODEL    the model hosted runs ask for (default gpt-4o-mini; with discover, the one
                            to look for)
  --upstream-key-file FILE  the upstream's API key (or SCRIVLO_UPSTREAM_KEY); none for local servers
  --max-text BYTES          the longest text a hosted run accepts (default 100000)
  --latest-version V        the newest Scrivlo version, announced to apps checking for updates
  --download-url URL        where to get it (an https page; default: none)
  --metrics true|false      serve Prometheus metrics at /metrics: requests by route and status, hosted
                            runs, allowance refusals, upstream latency; nothing about users (default false)
  --database URL            PostgreSQL instead of SQLite ("postgresql://user@host/db" or "host=… dbname=…"),
                            so that several servers share one database; give a password through
                            SCRIVLO_DATABASE_URL or ~/.pgpass, not on the command line

Each option can also come from the environment: SCRIVLO_LISTEN, SCRIVLO_DATA, SCRIVLO_WEB_API_KEY,
SCRIVLO_PROJECT_ID, SCRIVLO_SIGNING_KEY (the key itself) or SCRIVLO_SIGNING_KEY_FILE, SCRIVLO_PUBLIC_URL,
SCRIVLO_SMTP_URL, SCRIVLO_MAIL_FROM, SCRIVLO_UPSTREAM_URL, SCRIVLO_UPSTREAM_MODEL,
SCRIVLO_UPSTREAM_KEY_FILE, SCRIVLO_DATABASE_URL, SCRIVLO_METRICS, SCRIVLO_TRUSTED_PROXIES (comma-separated); secrets only from the environment: SCRIVLO_SMTP_USER, SCRIVLO_SMTP_PASSWORD
and SCRIVLO_UPSTREAM_KEY.
Serve it behind a reverse proxy that terminates TLS.
)";
}
