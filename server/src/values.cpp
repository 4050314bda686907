#include "values.h"

#include <charconv>
#include <cstdint>
#include <limits>

using json = nlohmann::json;

namespace {

constexpr int kMaxDepth = 20;

bool parseInteger(const json &value, int64_t &out)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        out = value.get<int64_t>();
        return true;
    }
    if (!value.is_string())
        return false;
    const std::string &text = value.get_ref<const std::string &>();
    const char *begin = text.data();
    if (!text.empty() && text.front() == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && begin != end;
}

bool isTimestamp(const json &value)
{
    if (!value.is_string())
        return false;
    const std::string &t = value.get_ref<const std::string &>();
    // yyyy-mm-ddThh:mm:ss, optional fraction, then Z or ±hh:mm.
    if (t.size() < 20 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't') || t[13] != ':' || t[16] != ':')
        return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!std::isdigit(static_cast<unsigned char>(t[size_t(i)])))
            return false;
    size_t i = 19;
    if (t[i] == '.') {
        ++i;
        const size_t digits = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i;
        if (i == digits || i - digits > 9)
            return false;
    }
    const std::string zone = t.substr(i);
    return zone == "Z" || zone == "z"
        || (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':'
            && std::isdigit(static_cast<unsigned char>(zone[1])) && std::isdigit(static_cast<unsigned char>(zone[2]))
            && std::isdigit(static_cast<unsigned char>(zone[4])) && std::isdigit(static_cast<unsigned char>(zone[5])));
}

std::string normalizeValue(json &value, int depth)
{
    if (depth > kMaxDepth)
        return "values are nested too deeply";
    if (!value.is_object() || value.size() != 1)
        return "a value must be an object with exactly one of the value kinds";
    auto entry = value.begin();
    const std::string kind = entry.key();
    json &inner = entry.value();
    if (kind == "nullValue")
        return inner.is_null() || inner == "NULL_VALUE" ? (inner = nullptr, "") : "nullValue must be null";
    if (kind == "booleanValue")
        return inner.is_boolean() ? "" : "booleanValue must be true or false";
    if (kind == "stringValue" || kind == "referenceValue" || kind == "bytesValue")
        return inner.is_string() ? "" : kind + " must be a string";
    if (kind == "doubleValue")
        return inner.is_number() ? "" : "doubleValue must be a number";
    if (kind == "integerValue") {
        int64_t number = 0;
        if (!parseInteger(inner, number))
            return "integerValue must be a 64-bit integer";
        inner = std::to_string(number);
        return "";
    }
    if (kind == "timestampValue")
        return isTimestamp(inner) ? "" : "timestampValue must be an RFC 3339 date-time";
    if (kind == "geoPointValue")
        return inner.is_object() && inner.value("latitude", json()).is_number()
                && inner.value("longitude", json()).is_number()
            ? ""
            : "geoPointValue needs latitude and longitude";
    if (kind == "mapValue") {
        if (!inner.is_object())
            return "mapValue must be an object";
        if (!inner.contains("fields"))
            return "";
        return values::normalizeFields(inner["fields"], depth + 1);
    }
    if (kind == "arrayValue") {
        if (!inner.is_object())
            return "arrayValue must be an object";
        if (!inner.contains("values"))
            return "";
        json &items = inner["values"];
        if (!items.is_array())
            return "arrayValue.values must be a list";
        for (json &item : items)
            if (std::string error = normalizeValue(item, depth + 1); !error.empty())
                return error;
        return "";
    }
    return "unknown value kind " + kind;
}

} // namespace

namespace values {

std::string normalizeFields(json &fields, int depth)
{
    if (!fields.is_object())
        return "fields must be an object";
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key().empty() || it.key().size() > 1500)
            return "field names must hold 1 to 1500 bytes";
        if (std::string error = normalizeValue(it.value(), depth); !error.empty())
            return "field " + it.key() + ": " + error;
    }
    return "";
}

bool addIncrement(json &target, const json &amount, std::string &error)
{
    int64_t add = 0;
    double addDouble = 0;
    const bool amountIsInteger
        = amount.is_object() && amount.contains("integerValue") && parseInteger(amount["integerValue"], add);
    const bool amountIsDouble
        = amount.is_object() && amount.contains("doubleValue") && amount["doubleValue"].is_number();
    if (!amountIsInteger && !amountIsDouble) {
        error = "increment needs an integerValue or a doubleValue";
        return false;
    }
    if (amountIsDouble)
        addDouble = amount["doubleValue"].get<double>();

    int64_t current = 0;
    if (target.is_object() && target.contains("doubleValue") && target["doubleValue"].is_number()) {
        target = {{"doubleValue", target["doubleValue"].get<double>() + (amountIsDouble ? addDouble : double(add))}};
        return true;
    }
    if (!(target.is_object() && target.contains("integerValue") && parseInteger(target["integerValue"], current)))
        current = 0; // a missing or non-numeric field counts as 0
    if (amountIsDouble) {
        target = {{"doubleValue", double(current) + addDouble}};
        return true;
    }
    int64_t sum = 0;
    if (__builtin_add_overflow(current, add, &sum))
        sum = add > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    target = {{"integerValue", std::to_string(sum)}};
    return true;
}

} // namespace values
