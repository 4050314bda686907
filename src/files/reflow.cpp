#include "files/reflow.h"

#include <algorithm>
#include <vector>

namespace Reflow {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whitespace as regular expressions know it (\s): line breaks and Unicode spaces included.
bool isSpace(QChar c)
{
    return c.isSpace();
}

} // namespace

QStringView trimmedBlank(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool isListLine(QStringView line)
{
    const QStringView t = trimmedBlank(line);
    if (t.startsWith(u"•") || t.startsWith(u"- ") || t.startsWith(u"* ") || t.startsWith(u"– ") || t.startsWith(u"◦"))
        return true;
    // ^(\d{1,3}|[a-zA-Z])[.)]\s
    qsizetype marker = 0;
    if (!t.isEmpty() && isAsciiLetter(t[0])) {
        marker = 1;
    } else {
        while (marker < t.size() && marker < 4 && t[marker] >= u'0' && t[marker] <= u'9')
            ++marker;
        if (marker == 0 || marker > 3)
            return false;
    }
    return t.size() > marker + 1 && (t[marker] == u'.' || t[marker] == u')') && isSpace(t[marker + 1]);
}

QString joinBlocks(const QStringList &blocks)
{
    QString text;
    bool previousIsList = false;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const bool list = isListLine(blocks[i]);
        if (i > 0)
            text += list && previousIsList ? QStringLiteral("\n") : QStringLiteral("\n\n");
        text += blocks[i];
        previousIsList = list;
    }
    return text;
}

QString reflow(const QString &text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QList<QStringView> lines = QStringView(normalized).split(u'\n');

    std::vector<qsizetype> lengths;
    lengths.reserve(std::size_t(lines.size()));
    for (const QStringView line : lines) {
        // Characters as people count them would need a grapheme walk; UTF-16 units are what the threshold
        // was tuned on and differ only for text outside the basic plane.
        const qsizetype length = line.trimmed().size();
        if (length > 0)
            lengths.push_back(length);
    }
    std::sort(lengths.begin(), lengths.end());
    const qsizetype threshold = lengths.empty() ? 42 : qsizetype(0.7 * double(lengths[lengths.size() * 3 / 4]));

    QStringList blocks;
    QString paragraph;
    const auto flush = [&] {
        const QString trimmed = paragraph.trimmed();
        if (!trimmed.isEmpty())
            blocks << trimmed;
        paragraph.clear();
    };
    for (const QStringView line : lines) {
        const QStringView t = line.trimmed();
        if (t.isEmpty()) {
            flush();
            continue;
        }
        if (isListLine(t)) {
            flush();
            paragraph = t.toString();
            continue;
        }
        if (paragraph.isEmpty())
            paragraph = t.toString();
        else if (!paragraph.endsWith(u'-') || paragraph.endsWith(u" -"))
            paragraph += u' ' + t;
        else { // a word broken at the line end
            paragraph.chop(1);
            paragraph += t;
        }
        const QChar last = t.back();
        if ((last == u'.' || last == u'!' || last == u'?' || last == u':') && t.size() < threshold)
            flush();
    }
    flush();
    return joinBlocks(blocks);
}

} // namespace Reflow
