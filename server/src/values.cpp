#include "values.h"

#include <algorithm>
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

int digits(const std::string &text, size_t at, size_t count)
{
    int number = 0;
    for (size_t i = at; i < at + count; ++i)
        number = number * 10 + (text[i] - '0');
    return number;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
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
        const size_t first = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i;
        if (i == first || i - first > 9)
            return false;
    }
    const std::string zone = t.substr(i);
    int offsetMinutes = 0;
    if (zone != "Z" && zone != "z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':'
            || !std::all_of(zone.begin() + 1, zone.end(),
                            [](char c) { return c == ':' || std::isdigit(static_cast<unsigned char>(c)); }))
            return false;
        const int hours = digits(zone, 1, 2), minutes = digits(zone, 4, 2);
        if (hours > 23 || minutes > 59)
            return false;
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
    // A real instant, not only its shape: months, days of the month (leap years), hours, minutes and
    // seconds in range, and the moment, in UTC, between years 1 and 9999 as the service stores them.
    const int year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    const int hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] + (month == 2 && leap)
        || hour > 23 || minute > 59 || second > 59)
        return false;
    const int64_t utcMinutes = daysFromCivil(year, month, day) * 1440 + hour * 60 + minute - offsetMinutes;
    return utcMinutes >= daysFromCivil(1, 1, 1) * 1440 && utcMinutes < daysFromCivil(10000, 1, 1) * 1440;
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
