#include "files/fileactions.h"

#include "core/defaultprompts.h"

#include <QHash>

namespace FileActions {

namespace {

using Kind = FileItem::Kind;

struct Row
{
    Kind kind;
    FileAction action;
};

const QList<Row> &catalogue()
{
    static const QList<Row> rows{
        {Kind::Image,
         {QStringLiteral("ocr"), QStringLiteral("Image to text"), QStringLiteral("text.viewfinder"), false}},
        {Kind::Image,
         {QStringLiteral("removeBG"), QStringLiteral("Remove background"), QStringLiteral("person.crop.rectangle"),
          false}},
        {Kind::Image,
         {QStringLiteral("reply"), QStringLiteral("Reply to this"), QStringLiteral("arrowshape.turn.up.left"), true}},
        {Kind::Image, {QStringLiteral("summarize"), QStringLiteral("Summarize"), QStringLiteral("list.bullet"), true}},
        {Kind::Image, {QStringLiteral("translate"), QStringLiteral("Translate"), QStringLiteral("globe"), true}},
        {Kind::Image, {QStringLiteral("explain"), QStringLiteral("Explain"), QStringLiteral("lightbulb"), true}},
        {Kind::Pdf, {QStringLiteral("extract"), QStringLiteral("Extract text"), QStringLiteral("doc.text"), false}},
        {Kind::Pdf, {QStringLiteral("summarize"), QStringLiteral("Summarize"), QStringLiteral("list.bullet"), true}},
        {Kind::Pdf, {QStringLiteral("keyPoints"), QStringLiteral("Key points"), QStringLiteral("star"), true}},
        {Kind::Pdf, {QStringLiteral("translate"), QStringLiteral("Translate"), QStringLiteral("globe"), true}},
        {Kind::Pdf, {QStringLiteral("stats"), QStringLiteral("Word count"), QStringLiteral("number"), false}},
        {Kind::Csv,
         {QStringLiteral("csvDedupe"), QStringLiteral("Remove duplicate rows"),
          QStringLiteral("square.on.square.dashed"), false}},
        {Kind::Csv,
         {QStringLiteral("csvToJSON"), QStringLiteral("Convert to JSON"), QStringLiteral("curlybraces"), false}},
        {Kind::Csv,
         {QStringLiteral("dataSummary"), QStringLiteral("Summarize data"), QStringLiteral("chart.bar"), true}},
        {Kind::Json,
         {QStringLiteral("jsonPretty"), QStringLiteral("Format nicely"), QStringLiteral("text.alignleft"), false}},
        {Kind::Json,
         {QStringLiteral("jsonMinify"), QStringLiteral("Minify"), QStringLiteral("arrow.down.right.and.arrow.up.left"),
          false}},
        {Kind::Json,
         {QStringLiteral("jsonToCSV"), QStringLiteral("Convert to CSV"), QStringLiteral("tablecells"), false}},
        {Kind::Json, {QStringLiteral("explain"), QStringLiteral("Explain"), QStringLiteral("lightbulb"), true}},
        {Kind::Text, {QStringLiteral("summarize"), QStringLiteral("Summarize"), QStringLiteral("list.bullet"), true}},
        {Kind::Text,
         {QStringLiteral("grammar"), QStringLiteral("Fix grammar"), QStringLiteral("checkmark.circle"), true}},
        {Kind::Text,
         {QStringLiteral("reply"), QStringLiteral("Reply to this"), QStringLiteral("arrowshape.turn.up.left"), true}},
        {Kind::Text,
         {QStringLiteral("dedupe"), QStringLiteral("Remove duplicate lines"), QStringLiteral("square.on.square.dashed"),
          false}},
        {Kind::Text,
         {QStringLiteral("sort"), QStringLiteral("Sort lines A–Z"), QStringLiteral("arrow.up.arrow.down"), false}},
        {Kind::Text, {QStringLiteral("stats"), QStringLiteral("Word count"), QStringLiteral("number"), false}},
    };
    return rows;
}

struct Instruction
{
    QString templateKey; // empty: always the built-in text
    QString builtIn;
};

const QHash<QString, Instruction> &instructions()
{
    static const QHash<QString, Instruction> table{
        {QStringLiteral("reply"),
         {QStringLiteral("quick_reply"), QStringLiteral("Write a short, friendly reply to this message.")}},
        {QStringLiteral("summarize"),
         {QStringLiteral("summarize"), QStringLiteral("Summarize the key points as a few short bullet points.")}},
        {QStringLiteral("translate"),
         {QStringLiteral("english"), QStringLiteral("Translate this into natural, fluent English.")}},
        {QStringLiteral("explain"),
         {QStringLiteral("simple"), QStringLiteral("Explain this in simple words that anyone can understand.")}},
        {QStringLiteral("grammar"),
         {QStringLiteral("grammar"),
          QStringLiteral("Fix spelling, grammar and punctuation. Do not change anything else.")}},
        {QStringLiteral("keyPoints"),
         {{}, QStringLiteral("List the most important points as short bullet points, most important first.")}},
        {QStringLiteral("dataSummary"),
         {{},
          QStringLiteral("This is CSV data. Describe what it contains (columns, number of rows) and point out notable "
                         "patterns, totals or outliers in a few short bullet points.")}},
    };
    return table;
}

} // namespace

QList<FileAction> forKind(FileItem::Kind kind)
{
    QList<FileAction> actions;
    for (const Row &row : catalogue())
        if (row.kind == kind)
            actions.append(row.action);
    return actions;
}

std::optional<FileAction> find(FileItem::Kind kind, const QString &idOrTitle)
{
    for (const FileAction &action : forKind(kind))
        if (action.id == idOrTitle || action.title.compare(idOrTitle, Qt::CaseInsensitive) == 0)
            return action;
    return std::nullopt;
}

std::optional<QString> aiInstruction(const QString &actionId)
{
    const auto found = instructions().constFind(actionId);
    if (found == instructions().cend())
        return std::nullopt;
    if (!found->templateKey.isEmpty())
        if (const auto instruction = DefaultPrompts::instruction(found->templateKey))
            return instruction;
    return found->builtIn;
}

} // namespace FileActions
