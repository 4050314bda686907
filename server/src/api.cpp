#include "api.h"

#include <chrono>
#include <string_view>
#include <ctime>

namespace {

std::string statusName(int code)
{
    switch (code) {
    case 400:
        return "INVALID_ARGUMENT";
    case 401:
        return "UNAUTHENTICATED";
    case 403:
        return "PERMISSION_DENIED";
    case 404:
        return "NOT_FOUND";
    case 405:
        return "METHOD_NOT_ALLOWED";
    case 409:
        return "ALREADY_EXISTS";
    case 413:
        return "PAYLOAD_TOO_LARGE";
    case 429:
        return "RESOURCE_EXHAUSTED";
    case 408:
        return "DEADLINE_EXCEEDED";
    case 503:
        return "UNAVAILABLE";
    default:
        return code >= 400 && code < 500 ? "INVALID_ARGUMENT" : "INTERNAL";
    }
}

} // namespace

ApiError::ApiError(int code, std::string message, std::string status)
    : std::runtime_error(message)
    , m_code(code)
    , m_message(std::move(message))
    , m_status(status.empty() ? statusName(code) : std::move(status))
{ }

json ApiError::body() const
{
    return {{"error",
             {{"code", m_code},
              {"message", m_message},
              {"status", m_status},
              {"errors", json::array({{{"message", m_message}, {"domain", "global"}, {"reason", "invalid"}}})}}}};
}

namespace api {

void send(httplib::Response &response, int status, const json &body)
{
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=UTF-8");
}

void sendError(httplib::Response &response, const ApiError &error)
{
    send(response, error.code(), error.body());
}

bool depthWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

json parseJson(std::string_view text)
{
    if (!depthWithin(text, kMaxJsonDepth))
        return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

json parseObject(const httplib::Request &request)
{
    if (!depthWithin(request.body, kMaxJsonDepth))
        throw ApiError(400, "Invalid JSON payload received. It nests too deeply.");
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw ApiError(400, "Invalid JSON payload received. Expected an object.");
    return body;
}

const json &member(const json &value, const char *key)
{
    static const json null;
    if (!value.is_object())
        return null;
    const auto found = value.find(key);
    return found == value.end() ? null : *found;
}

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, long(micros));
    return text;
}

} // namespace api
