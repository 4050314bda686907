#pragma once

#include "ratelimiter.h"
#include "workqueue.h"

#include <httplib.h>
#include <memory>
#include <optional>
#include <string>

class Router;
struct ServerContext;
class Upstream;

// The hosted service the app calls: runs on the free daily allowance (api/run), anonymous usage events
// (api/track), account deletion (api/account/delete) and the phone link's key (api/shortcut/key).
class Hosted
{
public:
    Hosted(ServerContext &context, const Upstream &upstream);

    void run(const httplib::Request &request, httplib::Response &response);
    // One run for an account on its allowance, answered as api/run answers; also used by the phone link.
    // The answer comes later, from the hosted service's own threads (HttpServer::answerLater).
    void runFor(const std::string &uid, const std::string &instruction, const std::string &text,
                httplib::Response &response);
    // Lets the runs in progress finish; those still queued are refused.
    void stop();
    void track(const httplib::Request &request, httplib::Response &response);
    void deleteAccount(const httplib::Request &request, httplib::Response &response);
    void shortcutKey(const httplib::Request &request, httplib::Response &response);

    // An error answer with the message both nested (for REST clients) and at the top level (for the app).
    static void fail(httplib::Response &response, int code, const std::string &message);

private:
    // Takes one run of today's allowance; nothing when it is used up. Atomic across concurrent requests.
    std::optional<int64_t> reserve(const std::string &uid, const std::string &day);
    void refund(const std::string &uid, const std::string &day);
    // Asks the model and answers: on the hosted service's threads.
    void call(const std::string &uid, const std::string &instruction, const std::string &text, const std::string &day,
              int64_t remaining, httplib::Response &response);
    void count(const std::string &uid, const std::string &day, int64_t tokens, int64_t seconds);

    ServerContext &m_context;
    const Upstream &m_upstream;
    RateLimiter m_trackLimit{120, 60}; // events per client address and minute
    WorkQueue m_calls; // runs waiting on the model: --max-upstream-calls at once, eight times that queued
};

void addHostedRoutes(Router &router, std::shared_ptr<Hosted> hosted);
