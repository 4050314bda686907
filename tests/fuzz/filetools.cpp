// Fuzz targets for the text tools, one per FUZZ_TOOL value (see CMakeLists.txt): whatever the bytes, no
// crash, no hang, no sanitizer report, and the outputs keep their promises (JSON written by a tool reads
// back as the same JSON, formatting twice changes nothing).
#include "core/apperror.h"
#include "files/jsontext.h"
#include "files/localtools.h"
#include "files/reflow.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool validUtf8(const QByteArray &bytes)
{
    return QUtf8StringView(bytes).isValidUtf8();
}

// Formatting is stable and loses nothing: both forms read back as the same document.
void json(const QByteArray &input)
{
    QByteArray pretty;
    try {
        pretty = LocalTools::jsonFormatted(input, true);
    } catch (const AppError &) {
        bool refused = false;
        try {
            (void)LocalTools::jsonFormatted(input, false);
        } catch (const AppError &) {
            refused = true;
        }
        check(refused); // both forms refuse the same documents
        return;
    }
    const QByteArray compact = LocalTools::jsonFormatted(input, false);
    check(validUtf8(pretty) && validUtf8(compact));
    check(LocalTools::jsonFormatted(pretty, true) == pretty);
    check(LocalTools::jsonFormatted(compact, true) == pretty);
    check(LocalTools::jsonFormatted(compact, false) == compact);
}

void jsonToCsv(const QByteArray &input)
{
    try {
        const QByteArray csv = LocalTools::jsonToCSV(input);
        check(!csv.isEmpty());
    } catch (const AppError &) { }
}

// Rows, fields, duplicate rows, and CSV to JSON, whose output must be JSON that reads back unchanged. Rows
// are pieces of the text in order, and only a row with a quote in it spans a line break.
void csv(const QByteArray &input)
{
    const QString text = QString::fromUtf8(input);
    const qsizetype newline = text.indexOf(u'\n');
    (void)LocalTools::csvFields(QStringView(text).left(newline < 0 ? text.size() : newline));
    const QList<QStringView> records = LocalTools::csvRecords(text);
    check(!records.isEmpty());
    const QChar *after = text.constData();
    for (const QStringView record : records) {
        check(record.constData() >= after && record.constData() + record.size() <= text.constData() + text.size());
        after = record.constData() + record.size();
        check(record.contains(u'"') || std::none_of(record.begin(), record.end(), [](QChar c) {
                  return c == u'\n' || c == u'\r' || c == QChar(0x2028);
              }));
    }
    const auto rows = LocalTools::csvRemoveDuplicateRows(text);
    check(rows.removed >= 0);
    try {
        const QByteArray json = LocalTools::csvToJSON(text);
        check(validUtf8(json));
        check(LocalTools::jsonFormatted(json, true) == QByteArray(json).replace("\\/", "/"));
    } catch (const AppError &) { }
}

// Re-flow and the plain-text tools.
void text(const QByteArray &input)
{
    const QString text = QString::fromUtf8(input);
    const QString reflowed = Reflow::reflow(text);
    check(!reflowed.contains(QStringLiteral("\n\n\n")));
    (void)LocalTools::stats(text);
    const auto deduplicated = LocalTools::removeDuplicateLines(text);
    check(LocalTools::removeDuplicateLines(deduplicated.text).removed == 0);
    (void)LocalTools::sortLines(text);
}

// Lines of a recognised page: each is four bytes of geometry and a text up to the next NUL.
void paragraphs(const QByteArray &input)
{
    QList<LocalTools::OCRLine> lines;
    qsizetype i = 0;
    while (i + 4 <= input.size()) {
        const auto byte = [&](qsizetype k) { return double(static_cast<unsigned char>(input[i + k])) / 255.0; };
        const QRectF box(byte(0), byte(1), byte(2) * 0.5, byte(3) * 0.2);
        i += 4;
        const qsizetype end = input.indexOf('\0', i);
        const qsizetype stop = end < 0 ? input.size() : end;
        lines.append({QString::fromUtf8(input.mid(i, stop - i)), box});
        i = stop + 1;
    }
    const QString result = LocalTools::paragraphs(lines);
    // Blocks are set apart by one blank line at most, unless a recognised line brought breaks of its own.
    const bool breaksInLines = std::any_of(lines.begin(), lines.end(),
                                           [](const LocalTools::OCRLine &line) { return line.text.contains(u'\n'); });
    check(breaksInLines || !result.contains(QStringLiteral("\n\n\n")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
#define SCRIVLO_STR(x) #x
#define SCRIVLO_XSTR(x) SCRIVLO_STR(x)
    const char *tool = SCRIVLO_XSTR(FUZZ_TOOL);
    if (std::strcmp(tool, "json") == 0)
        json(input);
    else if (std::strcmp(tool, "json_to_csv") == 0)
        jsonToCsv(input);
    else if (std::strcmp(tool, "csv") == 0)
        csv(input);
    else if (std::strcmp(tool, "text") == 0)
        text(input);
    else if (std::strcmp(tool, "paragraphs") == 0)
        paragraphs(input);
    else
        std::abort();
    return 0;
}
