#include "hosted.h"

#include "api.h"
#include "context.h"
#include "documentstore.h"
#include "httpserver.h"
#include "router.h"
#include "serverconfig.h"
#include "upstream.h"
#include "values.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <regex>

Hosted::Hosted(ServerContext &context, const Upstream &upstream)
    : m_context(context)
    , m_upstream(upstream)
    , m_calls(context.config.maxUpstreamCalls, 8 * context.config.maxUpstreamCalls,
              [&context] { context.db.connectThisThread(); })
{ }

void Hosted::stop()
{
    m_calls.stop();
}

// The app reads the top-level message of these answers; the nested one serves every other client.
void Hosted::fail(httplib::Response &response, int code, const std::string &message)
{
    json body = ApiError(code, message).body();
    body["message"] = message;
    api::send(response, code, body);
}

namespace {

const std::string kLimitMessage
    = "You've used all of today's Scrivlo AI runs. Add your own API key in Settings for unlimited runs.";
const std::string kUnavailable = "Scrivlo AI is unavailable right now. Please try again.";
const std::string kNoModel = ServerConfig::noModelText;
const std::string kBusy = "Scrivlo AI is busy right now. Please try again in a moment.";

std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char key[16];
    std::strftime(key, sizeof key, "%Y-%m-%d", &utc);
    return key;
}

// 3.6 seconds a word, less the run's own time; as the app estimates own-key runs.
int64_t secondsSaved(const std::string &output, double elapsed)
{
    int64_t words = 0;
    bool inWord = false;
    for (const unsigned char c : output) {
        const bool space = std::isspace(c);
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    const double estimate = std::round(double(words) * 2.4 * 1.5 - elapsed);
    return estimate > 0 ? int64_t(estimate) : 0;
}

} // namespace

std::optional<int64_t> Hosted::reserve(const std::string &uid, const std::string &day)
{
    const int64_t allowance = m_context.config.dailyAllowance;
    if (allowance <= 0)
        return std::nullopt;
    // One statement takes the run or finds none left, atomically in either store and across every server
    // sharing the database, and only for an account that still exists.
    auto taken = m_context.db.prepare(
        "INSERT INTO usage_days (uid, day, runs) SELECT ?, ?, 1 WHERE EXISTS (SELECT 1 FROM accounts WHERE uid = ?) "
        "ON CONFLICT (uid, day) DO UPDATE SET runs = usage_days.runs + 1 WHERE usage_days.runs < ? RETURNING runs");
    taken.bind(1, uid).bind(2, day).bind(3, uid).bind(4, allowance);
    if (!taken.step())
        return std::nullopt;
    return allowance - taken.integer(0);
}

void Hosted::refund(const std::string &uid, const std::string &day)
{
    m_context.db.prepare("UPDATE usage_days SET runs = runs - 1 WHERE uid = ? AND day = ? AND runs > 0")
        .bind(1, uid)
        .bind(2, day)
        .run();
}

void Hosted::count(const std::string &uid, const std::string &day, int64_t tokens, int64_t seconds)
{
    const std::string path = "users/" + uid + "/daily/" + day;
    const auto add = [](json &field, int64_t amount) {
        std::string unused;
        values::addIncrement(field, {{"integerValue", std::to_string(amount)}}, unused);
    };
    Database::Transaction transaction(m_context.db, uid);
    // An account deleted while its run was out must not get its documents back.
    auto exists = m_context.db.prepare("SELECT 1 FROM accounts WHERE uid = ?");
    exists.bind(1, uid);
    if (!exists.step())
        return;
    auto stored = documentstore::load(m_context.db, path).value_or(documentstore::Stored{});
    add(stored.fields["runs"], 1);
    add(stored.fields["tokens"], tokens);
    add(stored.fields["secondsSaved"], seconds);
    stored.fields["date"] = {{"stringValue", day}};
    documentstore::store(m_context.db, path, stored.fields, stored.created, api::timestamp());
    transaction.commit();
}

void Hosted::run(const httplib::Request &request, httplib::Response &response)
{
    const std::string uid = m_context.authenticate(request);
    const json body = api::parseJson(request.body);
    if (!api::member(body, "instruction").is_string() || !api::member(body, "text").is_string())
        return fail(response, 400, "A run needs an instruction and a text.");
    const std::string instruction = body["instruction"].get<std::string>();
    const std::string text = body["text"].get<std::string>();
    runFor(uid, instruction, text, response);
}

void Hosted::runFor(const std::string &uid, const std::string &instruction, const std::string &text,
                    httplib::Response &response)
{
    Metrics &metrics = m_context.metrics;
    if (text.size() + instruction.size() > m_context.config.maxTextBytes) {
        metrics.hostedRun("too_long");
        return fail(response, 413, "This text is too long for Scrivlo AI. Select a shorter part and try again.");
    }
    if (!m_upstream.isConfigured()) {
        metrics.hostedRun("no_model");
        return fail(response, 503, kNoModel);
    }
    const std::string day = today();
    const auto remaining = reserve(uid, day);
    if (!remaining) {
        metrics.allowanceRefused();
        return fail(response, 429, kLimitMessage);
    }

    // The model is waited for on threads of the hosted service's own, never on a request worker, so that
    // a slow model delays only hosted runs; past their backlog a run is refused at once.
    auto responder = std::make_shared<HttpServer::Responder>(HttpServer::answerLater());
    const bool queued = m_calls.post([this, uid, instruction, text, day, remaining = *remaining, responder] {
        httplib::Response answer;
        call(uid, instruction, text, day, remaining, answer);
        responder->send(answer);
    });
    if (!queued) {
        metrics.hostedRun("busy");
        refund(uid, day);
        httplib::Response busy;
        fail(busy, 503, kBusy);
        responder->send(busy);
    }
}

void Hosted::call(const std::string &uid, const std::string &instruction, const std::string &text,
                  const std::string &day, int64_t remaining, httplib::Response &response)
{
    const auto started = std::chrono::steady_clock::now();
    std::optional<Upstream::Answer> answer;
    try {
        answer = m_upstream.run(instruction, text);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "scrivlo-server: the upstream call failed: %s\n", error.what());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    m_context.metrics.upstreamSeconds(elapsed);
    if (!answer) {
        m_context.metrics.hostedRun("failed");
        refund(uid, day); // a failed run costs nothing, whatever the failure
        return fail(response, 503, kUnavailable);
    }
    m_context.metrics.hostedRun("answered");
    const int64_t seconds = secondsSaved(answer->output, elapsed);
    count(uid, day, answer->tokens, seconds);
    api::send(
        response, 200,
        {{"output", answer->output}, {"tokens", answer->tokens}, {"secondsSaved", seconds}, {"remaining", remaining}});
}

void Hosted::track(const httplib::Request &request, httplib::Response &response)
{
    const std::string address = "track:" + request.remote_addr;
    const int64_t now = api::nowSeconds();
    if (!m_trackLimit.allowed(address, now))
        return fail(response, 429, "Too many events.");
    m_trackLimit.fail(address, now); // counts every event, accepted or not

    static const std::regex eventName("^[a-z_]{1,40}$");
    static const std::vector<std::string> parameters{"source",      "method", "reason",        "prompt",
                                                     "provider",    "tokens", "seconds_saved", "duration_ms",
                                                     "input_words", "step",   "result"};
    static const std::vector<std::string> properties{"app_version", "os_version", "ai_provider", "platform"};
    const json body = api::parseJson(request.body);
    const json &events = api::member(body, "events");
    if (!events.is_array() || events.size() != 1 || !events[0].is_object()
        || !events[0].value("name", json()).is_string()
        || !std::regex_match(events[0]["name"].get<std::string>(), eventName))
        return fail(response, 400, "An event needs a name.");

    // Only the known fields are kept, and only short plain values: no free text is ever stored.
    const auto keep = [](const json &from, const std::vector<std::string> &names) {
        json kept = json::object();
        if (!from.is_object())
            return kept;
        for (const std::string &name : names) {
            const json value = from.value(name, json());
            if ((value.is_string() && value.get<std::string>().size() <= 64) || value.is_number_integer())
                kept[name] = value;
        }
        return kept;
    };
    m_context.db.prepare("INSERT INTO events (time, name, params, properties) VALUES (?, ?, ?, ?)")
        .bind(1, now)
        .bind(2, events[0]["name"].get<std::string>())
        .bind(3, keep(events[0].value("params", json()), parameters).dump())
        .bind(4, keep(body.value("userProperties", json()), properties).dump())
        .run();
    response.status = 204;
}

void Hosted::deleteAccount(const httplib::Request &request, httplib::Response &response)
{
    const std::string uid = m_context.authenticate(request);
    Database::Transaction transaction(m_context.db, uid);
    documentstore::removeTree(m_context.db, "users/" + uid);
    m_context.db.prepare("DELETE FROM usage_days WHERE uid = ?").bind(1, uid).run();
    // Refresh tokens, reset codes and phone keys go with the account row.
    m_context.db.prepare("DELETE FROM accounts WHERE uid = ?").bind(1, uid).run();
    transaction.commit();
    api::send(response, 200, json::object());
}

void Hosted::shortcutKey(const httplib::Request &request, httplib::Response &response)
{
    const std::string uid = m_context.authenticate(request);
    if (request.method == "DELETE") {
        m_context.db.prepare("DELETE FROM shortcut_keys WHERE uid = ?").bind(1, uid).run();
        return api::send(response, 200, json::object());
    }
    auto keys = m_context.db.prepare("SELECT 1 FROM shortcut_keys WHERE uid = ? LIMIT 1");
    keys.bind(1, uid);
    api::send(response, 200, {{"exists", keys.step()}});
}

void addHostedRoutes(Router &router, std::shared_ptr<Hosted> hosted)
{
    const auto bind = [hosted](void (Hosted::*handler)(const httplib::Request &, httplib::Response &)) {
        return [hosted, handler](const httplib::Request &request, httplib::Response &response) {
            try {
                ((*hosted).*handler)(request, response);
            } catch (const ApiError &error) {
                Hosted::fail(response, error.code(), error.what());
            }
        };
    };
    router.add("POST", "/api/run", bind(&Hosted::run));
    router.add("POST", "/api/track", bind(&Hosted::track));
    router.add("POST", "/api/account/delete", bind(&Hosted::deleteAccount));
    router.add("GET", "/api/shortcut/key", bind(&Hosted::shortcutKey));
    router.add("DELETE", "/api/shortcut/key", bind(&Hosted::shortcutKey));
}
