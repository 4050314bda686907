#include "structuredquery.h"

#include "api.h"

#include <algorithm>
#include <vector>

namespace {

// Compares two values of the same kind (strings as text, integers and doubles as numbers); nothing otherwise.
std::optional<int> compare(const json &a, const json &b)
{
    if (!a.is_object() || !b.is_object() || a.size() != 1 || b.size() != 1)
        return std::nullopt;
    if (api::member(a, "stringValue").is_string() && api::member(b, "stringValue").is_string())
        return a["stringValue"].get<std::string>().compare(b["stringValue"].get<std::string>());
    const auto number = [](const json &v) -> std::optional<double> {
        if (v.contains("doubleValue") && v["doubleValue"].is_number())
            return v["doubleValue"].get<double>();
        if (v.contains("integerValue")) {
            const json &i = v["integerValue"];
            if (i.is_number())
                return i.get<double>();
            if (i.is_string())
                try {
                    return double(std::stoll(i.get<std::string>()));
                } catch (...) {
                    return std::nullopt;
                }
        }
        return std::nullopt;
    };
    const auto x = number(a), y = number(b);
    if (!x || !y)
        return std::nullopt;
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

} // namespace

StructuredQuery StructuredQuery::parse(const json &body)
{
    const json &query = api::member(body, "structuredQuery");
    if (!query.is_object())
        throw ApiError(400, "runQuery needs a structuredQuery.");
    const json &from = api::member(query, "from");
    if (!from.is_array() || from.size() != 1 || !api::member(from[0], "collectionId").is_string())
        throw ApiError(400, "A query reads exactly one collection.");
    StructuredQuery parsed;
    parsed.collection = from[0]["collectionId"].get<std::string>();
    if (const auto where = query.find("where"); where != query.end()) {
        const json &filter = api::member(*where, "fieldFilter");
        const json &path = api::member(api::member(filter, "field"), "fieldPath");
        const json &op = api::member(filter, "op");
        if (!path.is_string() || !op.is_string())
            throw ApiError(400, "Only a single fieldFilter is supported.");
        parsed.field = path.get<std::string>();
        parsed.op = op.get<std::string>();
        parsed.bound = api::member(filter, "value");
        static const std::vector<std::string> ops{"EQUAL", "GREATER_THAN", "GREATER_THAN_OR_EQUAL", "LESS_THAN",
                                                  "LESS_THAN_OR_EQUAL"};
        if (std::find(ops.begin(), ops.end(), parsed.op) == ops.end())
            throw ApiError(400, "Unsupported operator " + parsed.op + ".");
    }
    return parsed;
}

bool StructuredQuery::matches(const json &fields) const
{
    if (field.empty())
        return true;
    if (!fields.is_object() || !fields.contains(field))
        return false;
    const auto order = compare(fields[field], bound);
    if (!order)
        return false;
    return (op == "EQUAL" && *order == 0) || (op == "GREATER_THAN" && *order > 0)
        || (op == "GREATER_THAN_OR_EQUAL" && *order >= 0) || (op == "LESS_THAN" && *order < 0)
        || (op == "LESS_THAN_OR_EQUAL" && *order <= 0);
}
