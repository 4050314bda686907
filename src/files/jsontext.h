#pragma once

#include <QByteArray>

#include <functional>
#include <string>
#include <string_view>

// JSON read and written again without losing anything of its values: every number keeps the exact text it
// was written with (a 20-digit integer or 0.1 comes out as it went in), strings are UTF-8 throughout.
// Reading is RapidJSON's in-place parser; the writer is ours, because the tools fix its form.
namespace JsonText {

// Beyond these a document gets a clear error instead of a long wait or the memory of the machine.
inline constexpr qsizetype kMaxBytes = qsizetype(256) * 1024 * 1024;
inline constexpr int kMaxDepth = 512;

// Receives the output in pieces, in order.
using Sink = std::function<void(std::string_view)>;

// Writes `json` again, pretty (keys sorted by code point, two-space indent, "/" unescaped) or compact (keys
// in document order). In an object with a key twice, the last value wins. Throws AppError: "This isn't
// valid JSON.", or that it is too large or nested too deeply.
void format(QByteArray json, bool pretty, const Sink &sink);

// The CSV of a JSON list of objects (see LocalTools::jsonToCSV), in pieces.
void toCsv(QByteArray json, const Sink &sink);

// Appends `text` (UTF-8) as a JSON string: quotes, backslashes and control characters escaped, and with
// `escapeSlash` every "/" as "\/".
void appendString(std::string &out, std::string_view text, bool escapeSlash);

// The texts of the errors, for tests.
[[nodiscard]] QString invalidText();
[[nodiscard]] QString tooLargeText();
[[nodiscard]] QString tooDeepText();
[[nodiscard]] QString notAListText();
// RapidJSON reads numbers as text here but still refuses those a double cannot hold.
[[nodiscard]] QString numberTooLargeText();

} // namespace JsonText
