#include "files/jsontext.h"

#include "core/apperror.h"
#include "files/localtools.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <rapidjson/document.h>
#include <unordered_map>
#include <vector>

namespace JsonText {

namespace {

using Value = rapidjson::Value;
using Member = Value::Member;

// In place (strings are unescaped inside the buffer, nothing is copied), numbers as their own text, UTF-8
// checked, nothing beyond the one value.
constexpr unsigned kParseFlags
    = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;

// Bytes of a string that need an escape: control characters, the quote and the backslash; 2 marks the slash
// and 3 the lead byte of a possible encoded surrogate.
constexpr std::array<unsigned char, 256> kEscapeTable = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[std::size_t(c)] = 1;
    table['"'] = 1;
    table['\\'] = 1;
    table['/'] = 2;
    table[0xED] = 3;
    return table;
}();

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string &out, unsigned code)
{
    const char escape[6]
        = {'\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
    out.append(escape, 6);
}

// A parsed document: RapidJSON's tree over the caller's buffer, which it owns from now on.
class Parsed
{
public:
    explicit Parsed(QByteArray json)
        : m_buffer(std::move(json))
    {
        if (m_buffer.size() > kMaxBytes)
            throw AppError::message(tooLargeText());
        checkShape();
        // RapidJSON checks a multi-byte character's continuation bytes without looking for the end: a
        // lead byte at the very end would have it read past the buffer. NUL bytes after the text end its
        // reading there, and are no continuation byte.
        m_buffer.append(QByteArray(4, '\0'));
        m_document.ParseInsitu<kParseFlags>(m_buffer.data());
        if (m_document.GetParseError() == rapidjson::kParseErrorNumberTooBig)
            throw AppError::message(numberTooLargeText());
        if (m_document.HasParseError())
            throw AppError::message(invalidText());
    }

    [[nodiscard]] const Value &root() const { return m_document; }

    // Numbers arrive as strings that RapidJSON cannot tell apart from the document's strings. A string's
    // text starts right after its opening quote in the buffer; a number's never does (nothing may stand
    // between a quote and a number), which tells them apart without storing anything.
    [[nodiscard]] bool isNumber(const Value &value) const
    {
        const char *text = value.GetString();
        return text == m_buffer.constData() || text[-1] != '"';
    }

private:
    // One pass before parsing: a NUL byte ends RapidJSON's reading early (what followed would be silently
    // dropped), and the depth bounds the recursion of the parser and the writers.
    void checkShape() const
    {
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        if (std::memchr(data, 0, std::size_t(size)))
            throw AppError::message(invalidText());
        int depth = 0;
        bool inString = false;
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxDepth)
                    throw AppError::message(tooDeepText());
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
    }

    QByteArray m_buffer;
    rapidjson::Document m_document;
};

// Writes values in pieces of about a megabyte.
class Writer
{
public:
    Writer(const Parsed &parsed, const Sink &sink)
        : m_parsed(parsed)
        , m_sink(sink)
    {
        m_out.reserve(kChunk + 4096);
    }

    void finish()
    {
        if (!m_out.empty())
            m_sink(m_out);
        m_out.clear();
    }

    void compact(const Value &value)
    {
        switch (value.GetType()) {
        case rapidjson::kObjectType: {
            m_out += '{';
            const qsizetype start = pushMembers(value, false);
            bool first = true;
            for (qsizetype i = start; i < qsizetype(m_members.size()); ++i) {
                const Member *member = m_members[std::size_t(i)];
                if (!member)
                    continue; // a key given again later in the object
                if (!first)
                    m_out += ',';
                first = false;
                appendString(m_out, key(*member), false);
                m_out += ':';
                compact(member->value);
            }
            m_members.resize(std::size_t(start));
            m_out += '}';
            break;
        }
        case rapidjson::kArrayType: {
            m_out += '[';
            bool first = true;
            for (const Value &element : value.GetArray()) {
                if (!first)
                    m_out += ',';
                first = false;
                compact(element);
            }
            m_out += ']';
            break;
        }
        default:
            scalar(value, false);
        }
        maybeFlush();
    }

    void pretty(const Value &value, int depth)
    {
        switch (value.GetType()) {
        case rapidjson::kObjectType: {
            const qsizetype start = pushMembers(value, true);
            if (start == qsizetype(m_members.size())) {
                m_out += "{}";
                break;
            }
            m_out += '{';
            bool first = true;
            for (qsizetype i = start; i < qsizetype(m_members.size()); ++i) {
                const Member *member = m_members[std::size_t(i)];
                if (!member)
                    continue;
                m_out += first ? "\n" : ",\n";
                first = false;
                indent(depth + 1);
                appendString(m_out, key(*member), false);
                m_out += ": ";
                pretty(member->value, depth + 1);
            }
            m_members.resize(std::size_t(start));
            m_out += '\n';
            indent(depth);
            m_out += '}';
            break;
        }
        case rapidjson::kArrayType: {
            if (value.Empty()) {
                m_out += "[]";
                break;
            }
            m_out += '[';
            bool first = true;
            for (const Value &element : value.GetArray()) {
                m_out += first ? "\n" : ",\n";
                first = false;
                indent(depth + 1);
                pretty(element, depth + 1);
            }
            m_out += '\n';
            indent(depth);
            m_out += ']';
            break;
        }
        default:
            scalar(value, false);
        }
        maybeFlush();
    }

    // The text of a CSV cell: strings as they are, numbers as written, nested values as compact JSON.
    void cell(const Value &value)
    {
        if (value.IsString() && !m_parsed.isNumber(value)) {
            m_out.append(value.GetString(), value.GetStringLength());
        } else if (!value.IsNull()) {
            m_holdFlush = true; // the caller reads the cell back from the output
            compact(value);
            m_holdFlush = false;
        }
    }

    std::string &out() { return m_out; }

    [[nodiscard]] static std::string_view key(const Member &member)
    {
        return {member.name.GetString(), member.name.GetStringLength()};
    }

    // The object's members from index `start` of the scratch list: sorted by key when `sorted`, and a
    // member whose key comes again later replaced by nothing (the last value wins).
    qsizetype pushMembers(const Value &object, bool sorted)
    {
        const qsizetype start = qsizetype(m_members.size());
        for (const Member &member : object.GetObject())
            m_members.push_back(&member);
        const auto begin = m_members.begin() + start;
        const auto count = m_members.end() - begin;
        if (count < 2)
            return start;
        if (sorted) {
            std::stable_sort(begin, m_members.end(),
                             [](const Member *a, const Member *b) { return key(*a) < key(*b); });
            for (auto it = begin; it + 1 != m_members.end(); ++it)
                if (key(**it) == key(**(it + 1)))
                    *it = nullptr;
        } else if (count <= 16) {
            for (auto it = begin; it != m_members.end(); ++it)
                for (auto later = it + 1; later != m_members.end(); ++later)
                    if (key(**it) == key(**later)) {
                        *it = nullptr;
                        break;
                    }
        } else {
            std::unordered_map<std::string_view, bool> seen;
            seen.reserve(std::size_t(count));
            for (auto it = m_members.end(); it != begin;) {
                --it;
                if (!seen.emplace(key(**it), true).second)
                    *it = nullptr;
            }
        }
        return start;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;

    void scalar(const Value &value, bool escapeSlash)
    {
        switch (value.GetType()) {
        case rapidjson::kNullType:
            m_out += "null";
            break;
        case rapidjson::kFalseType:
            m_out += "false";
            break;
        case rapidjson::kTrueType:
            m_out += "true";
            break;
        case rapidjson::kStringType:
            if (m_parsed.isNumber(value))
                m_out.append(value.GetString(), value.GetStringLength());
            else
                appendString(m_out, {value.GetString(), value.GetStringLength()}, escapeSlash);
            break;
        default: // numbers are read as text, so no other kind occurs
            break;
        }
    }

    void indent(int depth) { m_out.append(std::size_t(depth) * 2, ' '); }

    void maybeFlush()
    {
        if (m_out.size() >= kChunk && !m_holdFlush) {
            m_sink(m_out);
            m_out.clear();
        }
    }

    const Parsed &m_parsed;
    const Sink &m_sink;
    std::string m_out;
    std::vector<const Member *> m_members;
    bool m_holdFlush = false;
};

// Line breaks in UTF-8: LF, VT, FF, CR, NEL (C2 85), LINE and PARAGRAPH SEPARATOR (E2 80 A8/A9).
bool needsQuotes(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ',' || c == '"' || (c >= 0x0A && c <= 0x0D))
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
            return true;
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
            && (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
            return true;
    }
    return false;
}

void appendCell(std::string &out, std::string_view text)
{
    if (!needsQuotes(text)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

QString invalidText()
{
    return QStringLiteral("This isn't valid JSON.");
}

QString tooLargeText()
{
    return QStringLiteral("This JSON is too large for this tool (more than %1 MB).").arg(kMaxBytes / 1024 / 1024);
}

QString tooDeepText()
{
    return QStringLiteral("This JSON is nested too deeply (more than %1 levels).").arg(kMaxDepth);
}

QString numberTooLargeText()
{
    return QStringLiteral("This JSON holds a number too large to read (beyond ±1.8e308).");
}

QString notAListText()
{
    return QStringLiteral("To convert to CSV, the JSON needs to be a list of objects.");
}

void appendString(std::string &out, std::string_view text, bool escapeSlash)
{
    out += '"';
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    std::size_t run = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char kind = kEscapeTable[data[i]];
        if (kind == 0 || (kind == 2 && !escapeSlash))
            continue;
        // ED A0..BF starts a UTF-16 surrogate encoded on its own (from a lone "\udc00" in the input): not
        // UTF-8, so it goes out as the escape it came in as.
        if (kind == 3 && !(i + 2 < size && data[i + 1] >= 0xA0 && data[i + 1] <= 0xBF))
            continue;
        out.append(text.data() + run, i - run);
        const unsigned char c = data[i];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case 0xED:
            appendUnicodeEscape(out, 0xD000u | ((data[i + 1] & 0x3Fu) << 6) | (data[i + 2] & 0x3Fu));
            i += 2;
            break;
        default:
            appendUnicodeEscape(out, c);
            break;
        }
        run = i + 1;
    }
    out.append(text.data() + run, size - run);
    out += '"';
}

void format(QByteArray json, bool pretty, const Sink &sink)
{
    const Parsed parsed(std::move(json));
    Writer writer(parsed, sink);
    if (pretty)
        writer.pretty(parsed.root(), 0);
    else
        writer.compact(parsed.root());
    writer.finish();
}

void toCsv(QByteArray json, const Sink &sink)
{
    const Parsed parsed(std::move(json));
    const Value &root = parsed.root();
    if (!root.IsArray() || root.Empty())
        throw AppError::message(notAListText());
    for (const Value &row : root.GetArray())
        if (!row.IsObject())
            throw AppError::message(notAListText());

    // Columns by first appearance, each object's new keys in sorted order.
    Writer writer(parsed, sink);
    std::vector<std::string_view> columns;
    std::unordered_map<std::string_view, std::size_t> columnOf;
    std::vector<std::string_view> keys;
    for (const Value &row : root.GetArray()) {
        keys.clear();
        for (const Member &member : row.GetObject())
            keys.push_back(Writer::key(member));
        std::sort(keys.begin(), keys.end());
        for (const std::string_view key : keys)
            if (columnOf.emplace(key, columns.size()).second)
                columns.push_back(key);
    }

    std::string &out = writer.out();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ',';
        appendCell(out, columns[i]);
    }
    std::vector<const Value *> cells(columns.size());
    std::string cell;
    for (const Value &row : root.GetArray()) {
        std::fill(cells.begin(), cells.end(), nullptr);
        for (const Member &member : row.GetObject())
            cells[columnOf.at(Writer::key(member))] = &member.value; // the last of a repeated key wins
        out += '\n';
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += ',';
            if (!cells[i])
                continue;
            // The cell is written at the end of the output, then quoted there if it needs it.
            const std::size_t start = out.size();
            writer.cell(*cells[i]);
            const std::string_view written(out.data() + start, out.size() - start);
            if (needsQuotes(written)) {
                cell.assign(written);
                out.resize(start);
                appendCell(out, cell);
            }
        }
        if (out.size() >= (1 << 20)) {
            sink(out);
            out.clear();
        }
    }
    writer.finish();
}

} // namespace JsonText

namespace LocalTools {

QByteArray jsonFormatted(QByteArray json, bool pretty)
{
    QByteArray result;
    JsonText::format(std::move(json), pretty,
                     [&result](std::string_view piece) { result.append(piece.data(), qsizetype(piece.size())); });
    return result;
}

QByteArray jsonToCSV(QByteArray json)
{
    QByteArray result;
    JsonText::toCsv(std::move(json),
                    [&result](std::string_view piece) { result.append(piece.data(), qsizetype(piece.size())); });
    return result;
}

} // namespace LocalTools
