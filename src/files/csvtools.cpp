// The CSV tools: fields of a line, duplicate rows, CSV to JSON.
#include "core/apperror.h"
#include "files/jsontext.h"
#include "files/lines.h"
#include "files/localtools.h"
#include "files/reflow.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace LocalTools {

QStringList csvFields(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoting = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            if (quoting && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                quoting = !quoting;
            }
        } else if (c == u',' && !quoting) {
            fields << Reflow::trimmedBlank(field).toString();
            field.clear();
        } else {
            field += c;
        }
    }
    fields << Reflow::trimmedBlank(field).toString();
    return fields;
}

QList<QStringView> csvRecords(QStringView csv)
{
    QList<QStringView> records;
    qsizetype start = 0;
    bool quoting = false;
    bool quotedFromStart = false; // the open quote began its field, so the field may span lines
    bool fieldBlank = true; // nothing but spaces and tabs in the field so far
    qsizetype spanningFrom = -1; // the record's start while its quoted field spans a line break
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (c == u'"') {
            if (quoting && i + 1 < csv.size() && csv[i + 1] == u'"') {
                ++i;
            } else {
                quoting = !quoting;
                quotedFromStart = quoting && fieldBlank;
            }
            fieldBlank = false;
        } else if (Lines::isBreak(c)) {
            const qsizetype end = i;
            if (c == u'\r' && i + 1 < csv.size() && csv[i + 1] == u'\n')
                ++i;
            if (quoting && quotedFromStart) {
                spanningFrom = start;
                continue;
            }
            // A quote opened inside a field (an inch mark, a stray quote) never carries a row past its line.
            records.append(csv.sliced(start, end - start));
            start = i + 1;
            quoting = false;
            fieldBlank = true;
            spanningFrom = -1;
        } else if (c == u',' && !quoting) {
            fieldBlank = true;
        } else if (c != u' ' && c != u'\t') {
            fieldBlank = false;
        }
    }
    if (quoting && spanningFrom >= 0) {
        // The quote that spans lines never closes: it was no quoted field, so its lines stay rows of their own.
        records.append(Lines::split(csv.sliced(spanningFrom)));
        return records;
    }
    records.append(csv.sliced(start));
    return records;
}

Deduplicated csvRemoveDuplicateRows(const QString &csv)
{
    const QList<QStringView> records = csvRecords(csv);
    // As removeDuplicateLines, a row at a time: blank rows stay, a row compares trimmed of spaces and tabs
    // and is written as it was (a quoted line break inside it included).
    QSet<QStringView> seen;
    seen.reserve(records.size());
    Deduplicated rows;
    rows.text.reserve(csv.size());
    rows.text += records.first(); // the header always stays
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringView key = Reflow::trimmedBlank(records[i]);
        if (!key.isEmpty()) {
            if (seen.contains(key)) {
                ++rows.removed;
                continue;
            }
            seen.insert(key);
        }
        rows.text += u'\n';
        rows.text += records[i];
    }
    if (records.size() == 1)
        rows.text += u'\n'; // a header alone still ends with the break before its (empty) rows
    return rows;
}

QByteArray csvToJSON(const QString &csv)
{
    QList<QStringView> lines = csvRecords(csv);
    lines.removeIf([](QStringView line) { return Reflow::trimmedBlank(line).isEmpty(); });
    if (lines.isEmpty())
        throw AppError::message(QStringLiteral("This CSV is empty."));

    // Each column name once, in sorted order (by code point, as UTF-8 bytes compare), with the position
    // of its last column: a later column of the same name wins.
    const QStringList names = csvFields(lines.first());
    std::map<std::string, qsizetype> columns;
    for (qsizetype i = 0; i < names.size(); ++i)
        columns[names[i].toStdString()] = i;
    std::vector<std::pair<std::string, qsizetype>> keys; // the key already written as JSON, its position
    for (const auto &[name, position] : columns) {
        std::string key;
        JsonText::appendString(key, name, true);
        keys.emplace_back(std::move(key), position);
    }

    if (lines.size() == 1)
        return QByteArrayLiteral("[]");
    std::string out;
    out.reserve(std::size_t(csv.size()) * 2);
    out += '[';
    for (qsizetype row = 1; row < lines.size(); ++row) {
        const QStringList fields = csvFields(lines[row]);
        out += row == 1 ? "\n  {" : ",\n  {";
        bool first = true;
        for (const auto &[key, position] : keys) {
            out += first ? "\n    " : ",\n    ";
            first = false;
            out += key;
            out += ": ";
            JsonText::appendString(out, position < fields.size() ? fields[position].toStdString() : std::string(),
                                   true);
        }
        out += keys.empty() ? "}" : "\n  }";
    }
    out += "\n]";
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace LocalTools
