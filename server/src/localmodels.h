#pragma once

#include <optional>
#include <string>
#include <vector>

// Finds an OpenAI-compatible model server running on this machine (Ollama, llama.cpp's server, LocalAI,
// LM Studio), so that a server started for one user answers with a local model without any setting.
namespace localmodels {

struct Found
{
    std::string baseURL; // ending in /v1, as --upstream-url takes it
    std::string model;
};

// The addresses tried, in order: SCRIVLO_LOCAL_MODEL_URLS (space-separated) when set, else the usual ones.
[[nodiscard]] std::vector<std::string> addresses();

// The first address that lists a model: `wanted` when it lists that one, else (with `wanted` empty) its
// first. Nothing when no address answers with such a list.
[[nodiscard]] std::optional<Found> find(const std::vector<std::string> &addresses, const std::string &wanted);

// The model ids of an OpenAI-style /models answer, in its order; malformed entries are skipped.
[[nodiscard]] std::vector<std::string> parseModelList(const std::string &body);

} // namespace localmodels
