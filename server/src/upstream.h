#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The model behind hosted runs: any OpenAI-compatible chat-completions service (a provider, llama.cpp,
// Ollama), prompted with the same system prompt and user message the app uses for own-key runs.
class Upstream
{
public:
    struct Answer
    {
        std::string output;
        int64_t tokens = 0;
    };

    Upstream(std::string baseURL, std::string model, std::string key);

    [[nodiscard]] bool isConfigured() const { return !m_base.empty(); }
    // The model's answer, or nothing when the upstream cannot be reached or refuses.
    [[nodiscard]] std::optional<Answer> run(const std::string &instruction, const std::string &text) const;

private:
    std::string m_base; // scheme://host[:port]
    std::string m_path; // e.g. /v1
    std::string m_model;
    std::string m_key;
};
