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

// The request body as a JSON object; anything else is a 400 in the service's shape.
json parseObject(const httplib::Request &request);

// Seconds since the epoch, and the RFC 3339 text the services use (microseconds, "Z").
int64_t nowSeconds();
std::string timestamp();

} // namespace api
