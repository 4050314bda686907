#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Firestore's typed values ({"stringValue": …}, {"integerValue": "42"}, …): checked on the way in and kept
// in the service's own form (integers as decimal strings).
namespace values {

// Checks a `fields` object in place, normalising integers to strings. Returns an error text, or "".
std::string normalizeFields(nlohmann::json &fields, int depth = 0);

// An integer field's value for increments: integers add exactly; a double stays a double.
bool addIncrement(nlohmann::json &target, const nlohmann::json &amount, std::string &error);

} // namespace values
