// The CSV tools: fields of a line, duplicate rows, CSV to JSON.
#include "core/apperror.h"
#include "files/jsontext.h"
#include "files/lines.h"
#include "files/localtools.h"
#include "files/reflow.h"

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

Deduplicated csvRemoveDuplicateRows(const QString &csv)
{
    const QList<QStringView> lines = Lines::split(csv);
    const QStringView header = lines.first();
    QString rest;
    rest.reserve(csv.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (i > 1)
            rest += u'\n';
        rest += lines[i];
    }
    Deduplicated rows = removeDuplicateLines(rest);
    rows.text = header + u'\n' + rows.text;
    return rows;
}

QByteArray csvToJSON(const QString &csv)
{
    QList<QStringView> lines = Lines::split(csv);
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
