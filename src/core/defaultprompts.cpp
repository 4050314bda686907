#include "core/defaultprompts.h"

#include <array>

namespace {

struct Row
{
    const char16_t *key;
    const char16_t *title;
    const char16_t *icon;
    const char16_t *instruction;
};

constexpr std::array<Row, 10> kRows{{
    {u"polish", u"Polish", u"sparkles",
     u"Polish this text so it reads clearly and naturally. Improve flow and word choice. Keep the meaning, tone and "
     u"length about the same."},
    {u"grammar", u"Fix grammar", u"checkmark.circle",
     u"Fix spelling, grammar and punctuation. Do not change anything else."},
    {u"shorter", u"Make shorter", u"scissors",
     u"Make this shorter and tighter. Keep every key point. Aim for about half the length."},
    {u"quick_reply", u"Quick reply", u"arrowshape.turn.up.left",
     u"Write a short, friendly reply to this message in 1 to 3 sentences. Sound natural and human."},
    {u"buy_time", u"Buy me time", u"clock.arrow.circlepath",
     u"Write a brief, polite reply that acknowledges this message and says I'll follow up with a full answer soon. "
     u"Don't commit to any specifics or dates."},
    {u"professional", u"Make professional", u"briefcase",
     u"Rewrite this in a clear, confident, professional tone suitable for work email. Keep it concise."},
    {u"friendly", u"Make friendlier", u"face.smiling",
     u"Rewrite this in a warmer, friendlier tone. Keep it natural, not over the top."},
    {u"summarize", u"Summarize", u"list.bullet", u"Summarize the key points as a few short bullet points."},
    {u"simple", u"Explain simply", u"lightbulb", u"Explain this in simple words that anyone can understand."},
    {u"english", u"Translate to English", u"globe", u"Translate this into natural, fluent English."},
}};

} // namespace

namespace DefaultPrompts {

QList<Prompt> make()
{
    QList<Prompt> prompts;
    prompts.reserve(kRows.size());
    for (size_t i = 0; i < kRows.size(); ++i) {
        const Row &row = kRows[i];
        prompts.append(Prompt{Prompt::newId(), QString::fromUtf16(row.title), QString::fromUtf16(row.instruction),
                              QString::fromUtf16(row.icon), double(i), QString::fromUtf16(row.key)});
    }
    return prompts;
}

const QStringList &icons()
{
    static const QStringList list{
        QStringLiteral("sparkles"),
        QStringLiteral("wand.and.stars"),
        QStringLiteral("checkmark.circle"),
        QStringLiteral("scissors"),
        QStringLiteral("arrowshape.turn.up.left"),
        QStringLiteral("clock.arrow.circlepath"),
        QStringLiteral("briefcase"),
        QStringLiteral("face.smiling"),
        QStringLiteral("list.bullet"),
        QStringLiteral("lightbulb"),
        QStringLiteral("globe"),
        QStringLiteral("text.quote"),
        QStringLiteral("pencil.line"),
        QStringLiteral("envelope"),
        QStringLiteral("bubble.left.and.bubble.right"),
        QStringLiteral("doc.text"),
        QStringLiteral("textformat"),
        QStringLiteral("character.book.closed"),
        QStringLiteral("hand.thumbsup"),
        QStringLiteral("exclamationmark.bubble"),
        QStringLiteral("megaphone"),
        QStringLiteral("graduationcap"),
        QStringLiteral("heart"),
        QStringLiteral("bolt"),
        QStringLiteral("target"),
        QStringLiteral("person.2"),
        QStringLiteral("calendar"),
        QStringLiteral("chart.bar"),
        QStringLiteral("magnifyingglass"),
        QStringLiteral("star"),
    };
    return list;
}

std::optional<QString> instruction(const QString &templateKey)
{
    for (const Row &row : kRows)
        if (templateKey == QStringView(row.key))
            return QString::fromUtf16(row.instruction);
    return std::nullopt;
}

} // namespace DefaultPrompts
