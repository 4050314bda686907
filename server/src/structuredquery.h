#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The part of Firestore's structured queries the app uses: one collection, at most one field filter
// comparing a field with a value of the same kind.
struct StructuredQuery
{
    std::string collection;
    std::string field; // empty: no filter
    std::string op; // EQUAL, GREATER_THAN, GREATER_THAN_OR_EQUAL, LESS_THAN, LESS_THAN_OR_EQUAL
    nlohmann::json bound;

    // The query of a runQuery body; an ApiError (400) for anything else.
    static StructuredQuery parse(const nlohmann::json &body);
    // Whether a document with these fields is among the results.
    [[nodiscard]] bool matches(const nlohmann::json &fields) const;
};
