#pragma once

#include "database.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Documents as rows: a path ("users/{uid}/prompts/{id}"), its typed fields as JSON, and its times. Callers
// hold the transaction when a read and a write must go together.
namespace documentstore {

struct Stored
{
    nlohmann::json fields = nlohmann::json::object();
    std::string created; // empty for a document that does not exist yet
};

std::optional<Stored> load(Database &db, const std::string &path);
void store(Database &db, const std::string &path, const nlohmann::json &fields, const std::string &created,
           const std::string &now);
// Removes the document at `path` and every document beneath it.
void removeTree(Database &db, const std::string &path);

} // namespace documentstore
