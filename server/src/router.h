#pragma once

#include <functional>
#include <httplib.h>
#include <string>
#include <vector>

// Routes by method and path (exact, or by prefix) and answers 404 and 405 in the service's error shape.
// Handlers throw ApiError for refusals; anything else they throw becomes a 500 without details.
class Metrics;

class Router
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    void add(const std::string &method, const std::string &path, Handler handler);
    void addPrefix(const std::string &method, const std::string &prefix, Handler handler);

    void dispatch(const httplib::Request &request, httplib::Response &response) const;
    // Counts each answer by its route's pattern from now on.
    void setMetrics(Metrics *metrics) { m_metrics = metrics; }

private:
    struct Route
    {
        std::string method;
        std::string path;
        bool prefix;
        Handler handler;
    };
    std::vector<Route> m_routes;
    Metrics *m_metrics = nullptr;
};
