#include "localmodels.h"

#include "api.h"

#include <cstdlib>
#include <httplib.h>
#include <sstream>

#ifndef SCRIVLO_LOCAL_MODEL_URLS
#define SCRIVLO_LOCAL_MODEL_URLS "http://127.0.0.1:11434/v1 http://127.0.0.1:8080/v1 http://127.0.0.1:1234/v1"
#endif

namespace localmodels {

namespace {

// Where a model list can be asked for: a plain http(s) base, split into origin and path.
std::optional<std::pair<std::string, std::string>> split(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return std::nullopt;
    const size_t hostStart = url.find("://") + 3;
    const size_t pathStart = url.find('/', hostStart);
    if (pathStart == hostStart)
        return std::nullopt;
    if (pathStart == std::string::npos)
        return std::make_pair(url, std::string());
    return std::make_pair(url.substr(0, pathStart), url.substr(pathStart));
}

} // namespace

std::vector<std::string> addresses()
{
    const char *fromEnv = std::getenv("SCRIVLO_LOCAL_MODEL_URLS");
    std::istringstream words(fromEnv && *fromEnv ? fromEnv : SCRIVLO_LOCAL_MODEL_URLS);
    std::vector<std::string> list;
    for (std::string word; words >> word;)
        list.push_back(word);
    return list;
}

std::vector<std::string> parseModelList(const std::string &body)
{
    std::vector<std::string> ids;
    const json list = api::parseJson(body);
    const json &data = api::member(list, "data");
    if (!data.is_array())
        return ids;
    for (const json &entry : data) {
        const json &id = api::member(entry, "id");
        if (id.is_string() && !id.get<std::string>().empty() && id.get<std::string>().size() <= 256)
            ids.push_back(id.get<std::string>());
    }
    return ids;
}

std::optional<Found> find(const std::vector<std::string> &addresses, const std::string &wanted)
{
    for (const std::string &address : addresses) {
        const auto parts = split(address);
        if (!parts)
            continue;
        httplib::Client client(parts->first);
        // Servers on this machine answer at once or not at all; a busy one is not worth a long wait.
        client.set_connection_timeout(1);
        client.set_read_timeout(3);
        const auto reply = client.Get(parts->second + "/models");
        if (!reply || reply->status != 200 || reply->body.size() > (1 << 20))
            continue;
        const std::vector<std::string> models = parseModelList(reply->body);
        for (const std::string &model : models) {
            if (wanted.empty() || model == wanted)
                return Found{parts->first + parts->second, model};
        }
    }
    return std::nullopt;
}

} // namespace localmodels
