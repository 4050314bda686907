// The plain-text tools: word count, duplicate lines, sorting.
#include "files/lines.h"
#include "files/localtools.h"
#include "files/reflow.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace LocalTools {

namespace {

constexpr double kWordsPerMinute = 230;

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString stats(const QString &text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    const qsizetype lines = Lines::split(text).size();
    const qint64 minutes = std::max<qint64>(1, std::llround(double(words) / kWordsPerMinute));
    return QStringLiteral("%1 words · %2 characters · %3 lines · about %4 min to read")
        .arg(words)
        .arg(graphemeCount(text))
        .arg(lines)
        .arg(minutes);
}

Deduplicated removeDuplicateLines(const QString &text)
{
    const QList<QStringView> lines = Lines::split(text);
    QSet<QStringView> seen;
    seen.reserve(lines.size());
    QString output;
    output.reserve(text.size());
    int removed = 0;
    bool first = true;
    for (const QStringView line : lines) {
        const QStringView key = Reflow::trimmedBlank(line);
        if (!key.isEmpty()) {
            if (seen.contains(key)) {
                ++removed;
                continue;
            }
            seen.insert(key);
        }
        if (!first)
            output += u'\n';
        output += line;
        first = false;
    }
    return {output, removed};
}

QString sortLines(const QString &text)
{
    QList<QStringView> lines = Lines::split(text);
    lines.removeIf([](QStringView line) { return Reflow::trimmedBlank(line).isEmpty(); });
    // The C locale (no language chosen, as in many services and containers) would collate by code units:
    // file-name order still wants case-insensitivity and numbers by value, so English stands in for it.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator{locale};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One key per line, compared many times: far cheaper than collating the strings at every comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(lines.size()));
    for (const QStringView line : lines)
        keys.push_back(collator.sortKey(line.toString()));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
    });
    QString output;
    output.reserve(text.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0)
            output += u'\n';
        output += lines[order[i]];
    }
    return output;
}

} // namespace LocalTools
