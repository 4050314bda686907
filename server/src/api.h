#pragma once

#include <cstdint>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

using json = nlohmann::json;

// An error answered in the shape Google's REST services use: {"error":{"code","message","status"}}.
class ApiError : public std::runtime_error
{
public:
    ApiError(int code, std::string message, std::string status = {});

    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] json body() const;

private:
    int m_code;
    std::string m_message;
    std::string m_status;
};

namespace api {

void send(httplib::Response &response, int status, const json &body);
void sendError(httplib::Response &response, const ApiError &error);

// How deep any JSON the server reads may nest: well past what documents need (twenty levels of maps and
// arrays), far short of what would exhaust a worker's stack.
constexpr int kMaxJsonDepth = 128;

// JSON text parsed only when it nests no deeper than kMaxJsonDepth; discarded (is_discarded()) otherwise or
// when it is not JSON. Never throws.
json parseJson(std::string_view text);
// Whether `text` nests arrays and objects no deeper than `maxDepth`, read without recursion.
bool depthWithin(std::string_view text, int maxDepth);

// The request body as a JSON object; anything else is a 400 in the service's shape.
json parseObject(const httplib::Request &request);

// The member `key` of `value` when `value` is an object that has it, else null. Never throws: a body of
// the wrong shape is the caller's mistake to be answered 400, not a fault of the server.
const json &member(const json &value, const char *key);

// Seconds since the epoch, and the RFC 3339 text the services use (microseconds, "Z").
int64_t nowSeconds();
std::string timestamp();

} // namespace api
