#include "core/textformat.h"

#include <QRegularExpression>
#include <QStringList>

#include <md4c.h>

namespace TextFormat {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Spaces and tabs at both ends go; other whitespace is the text's own.
QString trimmedBlank(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QStringList lines(const QString &text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return unified.split(u'\n');
}

// --- inline runs through md4c -------------------------------------------------------------------------

// A no-break space before each line: md4c then reads the line as a paragraph whatever it starts with ("#",
// ">", "1.", four spaces, "[a]: b"), while emphasis at the line's start still opens (it is whitespace).
constexpr char16_t kGuard = u'\u00a0';

struct Reader
{
    QList<Run> runs;
    int strong = 0;
    int emphasis = 0;
    int code = 0;
    int strikethrough = 0;
    QStringList links;
    bool guardDropped = false;

    void add(QString text)
    {
        if (!guardDropped && !text.isEmpty()) {
            guardDropped = true;
            if (text.front() == kGuard)
                text.remove(0, 1);
        }
        if (text.isEmpty())
            return;
        Run run{text, strong > 0, emphasis > 0, code > 0, strikethrough > 0, links.value(links.size() - 1)};
        if (!runs.isEmpty()) {
            Run &last = runs.last();
            if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code
                && last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += run.text;
                return;
            }
        }
        runs.append(run);
    }
};

QString entity(const QString &name)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("&amp;"), QStringLiteral("&")},  {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},   {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")}, {QStringLiteral("&nbsp;"), QString(QChar(0xa0))},
    };
    if (const auto known = named.constFind(name); known != named.cend())
        return *known;
    if (name.startsWith(u"&#")) {
        bool ok = false;
        const bool hex = name.size() > 3 && (name[2] == u'x' || name[2] == u'X');
        const uint code = name.mid(hex ? 3 : 2, name.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        if (ok && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) {
            const char32_t point = code;
            return QString::fromUcs4(&point, 1);
        }
        return QString(QChar(0xfffd));
    }
    return name; // unknown names stay as written
}

QString fromMd(const MD_CHAR *text, MD_SIZE size)
{
    return QString::fromUtf8(text, qsizetype(size));
}

QString attribute(const MD_ATTRIBUTE &attr)
{
    QString value;
    for (int i = 0; attr.substr_offsets[i] < attr.size; ++i) {
        const MD_OFFSET begin = attr.substr_offsets[i];
        const QString piece = fromMd(attr.text + begin, attr.substr_offsets[i + 1] - begin);
        value += attr.substr_types[i] == MD_TEXT_ENTITY ? entity(piece) : piece;
    }
    return value;
}

int enterBlock(MD_BLOCKTYPE, void *, void *)
{
    return 0;
}

int leaveBlock(MD_BLOCKTYPE, void *, void *)
{
    return 0;
}

int span(MD_SPANTYPE type, void *detail, void *data, int step)
{
    auto *reader = static_cast<Reader *>(data);
    switch (type) {
    case MD_SPAN_STRONG:
        reader->strong += step;
        break;
    case MD_SPAN_EM:
        reader->emphasis += step;
        break;
    case MD_SPAN_CODE:
        reader->code += step;
        break;
    case MD_SPAN_DEL:
        reader->strikethrough += step;
        break;
    case MD_SPAN_A:
        if (step > 0)
            reader->links.append(attribute(static_cast<MD_SPAN_A_DETAIL *>(detail)->href));
        else if (!reader->links.isEmpty())
            reader->links.removeLast();
        break;
    default: // images keep their text; nothing else occurs with these flags
        break;
    }
    return 0;
}

int enterSpan(MD_SPANTYPE type, void *detail, void *data)
{
    return span(type, detail, data, 1);
}

int leaveSpan(MD_SPANTYPE type, void *detail, void *data)
{
    return span(type, detail, data, -1);
}

int text(MD_TEXTTYPE type, const MD_CHAR *chars, MD_SIZE size, void *data)
{
    auto *reader = static_cast<Reader *>(data);
    switch (type) {
    case MD_TEXT_NULLCHAR:
        reader->add(QString(QChar(0xfffd)));
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        reader->add(QStringLiteral(" "));
        break;
    case MD_TEXT_ENTITY:
        reader->add(entity(fromMd(chars, size)));
        break;
    default:
        reader->add(fromMd(chars, size));
        break;
    }
    return 0;
}

// --- writers ------------------------------------------------------------------------------------------

struct Line
{
    enum class Kind { Text, Bullet, NestedBullet } kind = Kind::Text;
    QString content; // without the bullet and its indent
};

Line classify(const QString &line)
{
    const QString trimmed = trimmedBlank(line);
    if (trimmed.startsWith(u"• "))
        return {line.startsWith(u"    ") ? Line::Kind::NestedBullet : Line::Kind::Bullet, trimmed.sliced(2)};
    return {Line::Kind::Text, line};
}

// Marks as the rich forms carry them: bold, italic (a run with both is italic only, as the italic is set
// over the regular font last), links.
QString htmlRuns(const QList<Run> &runs, bool allMarks)
{
    QString out;
    for (const Run &run : runs) {
        QString piece = run.text.toHtmlEscaped();
        if (allMarks) {
            if (run.code)
                piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
            if (run.strikethrough)
                piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
            if (run.emphasis)
                piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
            if (run.strong)
                piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        } else if (run.emphasis) {
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        } else if (run.strong) {
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        }
        if (!run.link.isEmpty())
            piece = QStringLiteral("<a href=\"") + run.link.toHtmlEscaped() + QStringLiteral("\">") + piece
                + QStringLiteral("</a>");
        out += piece;
    }
    return out;
}

QByteArray rtfEscaped(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            continue; // no control characters into the document
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return out;
}

QByteArray rtfRuns(const QList<Run> &runs)
{
    QByteArray out;
    for (const Run &run : runs) {
        QByteArray piece = rtfEscaped(run.text);
        if (run.emphasis)
            piece = "{\\i " + piece + '}';
        else if (run.strong)
            piece = "{\\b " + piece + '}';
        if (!run.link.isEmpty()) {
            QString address = run.link;
            address.remove(u'"');
            piece = "{\\field{\\*\\fldinst{HYPERLINK \"" + rtfEscaped(address) + "\"}}{\\fldrslt{\\ul " + piece + "}}}";
        }
        out += piece;
    }
    return out;
}

} // namespace

QList<Run> inlineRuns(const QString &line)
{
    if (line.isEmpty())
        return {};
    const QByteArray utf8 = (QString(QChar(kGuard)) + line).toUtf8();
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    Reader reader;
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &reader) != 0) {
        Run whole;
        whole.text = line;
        return {whole};
    }
    return reader.runs;
}

QString normalized(const QString &text)
{
    static const QRegularExpression heading(QStringLiteral(R"(^#{1,6}[ \t]+)"));
    static const QRegularExpression bullet(QStringLiteral(R"(^[-*+•][ \t]+)"));
    static const QRegularExpression rule(QStringLiteral(R"(^(-{3,}|\*{3,}|_{3,})$)"));
    QStringList out;
    for (QString line : lines(text)) {
        line.replace(u'\t', QStringLiteral("    "));
        const QString t = trimmedBlank(line);
        QString result;
        if (t.startsWith(QStringLiteral("```")))
            continue;
        if (const auto match = heading.match(t); match.hasMatch()) {
            QString rest = t.sliced(match.capturedLength());
            rest.remove(QStringLiteral("**"));
            result = QStringLiteral("**") + rest + QStringLiteral("**");
        } else if (const auto item = bullet.match(t); item.hasMatch()) {
            qsizetype spaces = 0;
            while (spaces < line.size() && line[spaces] == u' ')
                ++spaces;
            result = (spaces >= 2 ? QStringLiteral("    ") : QString()) + QStringLiteral("• ")
                + t.sliced(item.capturedLength());
        } else if (!rule.match(t).hasMatch()) {
            result = t;
        }
        if (!result.isEmpty() || (!out.isEmpty() && !out.last().isEmpty()))
            out.append(result);
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(u'\n');
}

QString plain(const QString &text)
{
    using Re = QRegularExpression;
    static const Re bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    static const Re underscores(QStringLiteral(R"(__(.+?)__)"));
    static const Re italic(QStringLiteral(R"((?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*]))"),
                           Re::UseUnicodePropertiesOption);
    static const Re code(QStringLiteral(R"(`([^`]+)`)"));
    static const Re link(QStringLiteral(R"(\[([^\]]+)\]\(([^)]+)\))"));
    QString out = normalized(text);
    for (const Re *pattern : {&bold, &underscores, &italic, &code})
        out.replace(*pattern, QStringLiteral("\\1"));
    out.replace(link, QStringLiteral("\\1 (\\2)"));
    return out;
}

QString display(const QString &text)
{
    QStringList out;
    for (const QString &line : normalized(text).split(u'\n')) {
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        out.append(QStringLiteral("&nbsp;").repeated(indent) + htmlRuns(inlineRuns(line.sliced(indent)), true));
    }
    return out.join(QStringLiteral("<br>"));
}

QString html(const QString &text, const QString &family)
{
    const QString font = family.isEmpty()
        ? QStringLiteral("sans-serif")
        : QStringLiteral("'") + family.toHtmlEscaped().remove(u'\'') + QStringLiteral("', sans-serif");
    QString out = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-family: ") + font
        + QStringLiteral("; font-size: 13pt\">");
    const QString paragraph = QStringLiteral("<p style=\"margin: 0 0 6pt 0; line-height: 1.15\">");
    const QString item = QStringLiteral("<li style=\"margin: 0 0 2pt 0\">");
    int depth = 0; // open lists
    bool itemOpen[3] = {false, false, false};
    const auto closeTo = [&](int level) {
        while (depth > level) {
            if (itemOpen[depth])
                out += QStringLiteral("</li>");
            itemOpen[depth] = false;
            out += QStringLiteral("</ul>");
            --depth;
        }
    };
    const QString normal = normalized(text);
    if (!normal.isEmpty()) {
        for (const QString &raw : normal.split(u'\n')) {
            const Line line = classify(raw);
            const QString content = htmlRuns(inlineRuns(line.content), false);
            if (line.kind == Line::Kind::Text) {
                closeTo(0);
                out += paragraph + (content.isEmpty() ? QStringLiteral("<br>") : content) + QStringLiteral("</p>");
                continue;
            }
            const int level = line.kind == Line::Kind::Bullet ? 1 : 2;
            closeTo(level);
            while (depth < level) {
                ++depth;
                // 18 pt in from the margin, a nested list 18 pt in from its item.
                out += QStringLiteral("<ul style=\"margin: 0 0 0 18pt; padding: 0\">");
                if (depth < level) { // a nested item with no item before it
                    out += item;
                    itemOpen[depth] = true;
                }
            }
            if (itemOpen[level])
                out += QStringLiteral("</li>");
            out += item + content;
            itemOpen[level] = true;
        }
    }
    closeTo(0);
    return out + QStringLiteral("</body></html>");
}

QByteArray rtf(const QString &text, const QString &family)
{
    const QString font = family.isEmpty() ? QStringLiteral("Sans") : family;
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss " + rtfEscaped(font).replace(';', "")
        + ";}}\\uc1\\f0\\fs26\n";
    const QString normal = normalized(text);
    if (!normal.isEmpty()) {
        for (const QString &raw : normal.split(u'\n')) {
            const Line line = classify(raw);
            switch (line.kind) {
            case Line::Kind::Text:
                out += "\\pard\\sa120 ";
                break;
            case Line::Kind::Bullet:
                out += "\\pard\\li360\\fi-240\\tx360\\sa40 \\u8226?\\tab ";
                break;
            case Line::Kind::NestedBullet:
                out += "\\pard\\li720\\fi-240\\tx720\\sa40 \\u8226?\\tab ";
                break;
            }
            out += rtfRuns(inlineRuns(line.content)) + "\\par\n";
        }
    }
    return out + '}';
}

QList<std::pair<QString, QByteArray>> clipboardFormats(const QString &text, const QString &family)
{
    return {{QStringLiteral("text/html"), html(text, family).toUtf8()},
            {QStringLiteral("text/rtf"), rtf(text, family)},
            {QStringLiteral("text/plain"), plain(text).toUtf8()}};
}

} // namespace TextFormat
