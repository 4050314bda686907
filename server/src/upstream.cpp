#include "upstream.h"

#include "core/runprompt.h"

#include "api.h"

#include <httplib.h>

Upstream::Upstream(std::string baseURL, std::string model, std::string key)
    : m_model(std::move(model))
    , m_key(std::move(key))
{
    if (baseURL.empty())
        return;
    while (!baseURL.empty() && baseURL.back() == '/')
        baseURL.pop_back();
    const size_t hostStart = baseURL.find("://");
    const size_t pathStart = hostStart == std::string::npos ? std::string::npos : baseURL.find('/', hostStart + 3);
    m_base = baseURL.substr(0, pathStart);
    m_path = pathStart == std::string::npos ? std::string() : baseURL.substr(pathStart);
}

std::optional<Upstream::Answer> Upstream::run(const std::string &instruction, const std::string &text) const
{
    httplib::Client client(m_base);
    client.set_connection_timeout(10);
    client.set_read_timeout(60);
    client.set_write_timeout(30);
    httplib::Headers headers;
    if (!m_key.empty())
        headers.emplace("Authorization", "Bearer " + m_key);
    const std::string message
        = std::string(RunPrompt::instructionHead) + instruction + RunPrompt::textHead + text + RunPrompt::textTail;
    const json body{
        {"model", m_model},
        {"messages",
         {{{"role", "system"}, {"content", RunPrompt::systemPrompt}}, {{"role", "user"}, {"content", message}}}}};
    const auto result = client.Post(m_path + "/chat/completions", headers,
                                    body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    if (!result || result->status < 200 || result->status >= 300)
        return std::nullopt;
    // The upstream's answer is read as warily as a client's request: any shape but the expected one fails.
    const json answer = api::parseJson(result->body);
    Answer parsed;
    const json &choices = api::member(answer, "choices");
    if (choices.is_array() && !choices.empty()) {
        const json &content = api::member(api::member(choices[0], "message"), "content");
        if (content.is_string())
            parsed.output = content.get<std::string>();
    }
    const json &tokens = api::member(api::member(answer, "usage"), "total_tokens");
    if (tokens.is_number_integer() && tokens.get<int64_t>() >= 0)
        parsed.tokens = tokens.get<int64_t>();
    if (parsed.output.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt; // an empty answer is a failed run: the user keeps the run
    return parsed;
}
