#include "router.h"

#include "api.h"
#include "metrics.h"

#include <cstdio>

void Router::add(const std::string &method, const std::string &path, Handler handler)
{
    m_routes.push_back({method, path, false, std::move(handler)});
}

void Router::addPrefix(const std::string &method, const std::string &prefix, Handler handler)
{
    m_routes.push_back({method, prefix, true, std::move(handler)});
}

void Router::dispatch(const httplib::Request &request, httplib::Response &response) const
{
    // Match on the raw path: a decoded "%2F" must never pass for a separator.
    const std::string path = request.target.substr(0, request.target.find('?'));
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        const bool matches = route.prefix ? path.rfind(route.path, 0) == 0 : path == route.path;
        if (!matches)
            continue;
        pathKnown = true;
        if (route.method != request.method)
            continue;
        try {
            route.handler(request, response);
        } catch (const ApiError &error) {
            api::sendError(response, error);
        } catch (const json::exception &) {
            // A value of an unexpected type in the request that a handler did not check for.
            api::sendError(response, ApiError(400, "Invalid JSON payload received. A value has the wrong type."));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "scrivlo-server: %s %s failed: %s\n", request.method.c_str(), path.c_str(),
                         error.what());
            api::sendError(response, ApiError(500, "Internal error."));
        }
        if (m_metrics)
            m_metrics->request(route.method, route.path, response.status);
        return;
    }
    if (pathKnown)
        api::sendError(response, ApiError(405, "Method " + request.method + " is not allowed here."));
    else
        api::sendError(response, ApiError(404, "Not found."));
    // Neither the method nor the path a client sent becomes a label.
    if (m_metrics)
        m_metrics->request("-", "other", response.status);
}
