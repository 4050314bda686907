#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Model answers come in light Markdown; nothing shows or pastes that markup raw. TextFormat turns an
// answer into the forms the rest of the app needs: the text for the result cards, plain text, and the
// rich forms a copy puts on the clipboard. Every function is pure; inline Markdown is read by md4c, one
// line at a time, so that no line can start a block of its own (every line break stays a line break).
namespace TextFormat {

// Block syntax reduced: headings become bold lines, bullets "• " lines (nested ones indented by four
// spaces), fences and rules go, runs of blank lines become one, blank lines at the ends vanish.
[[nodiscard]] QString normalized(const QString &text);

// The normalized text without inline markup: bold, italic and code lose their marks, a link becomes
// "text (address)".
[[nodiscard]] QString plain(const QString &text);

// The normalized text as Qt rich text (a small HTML subset) for a view's Text or TextEdit: strong and
// emphasis, inline code, strikethrough and links; the view chooses font and colour. Everything of the
// answer is escaped: markup in an answer shows as text.
[[nodiscard]] QString display(const QString &text);

// The rich form for other applications, as HTML (lists as lists) and as RTF: the system font at 13 pt,
// bold and italic, links, bullets indented 18 pt (36 pt when nested). `family` is the system font's
// family; without one, the reader's sans-serif font.
[[nodiscard]] QString html(const QString &text, const QString &family = {});
[[nodiscard]] QByteArray rtf(const QString &text, const QString &family = {});

// What a copy puts on the clipboard: "text/html", "text/rtf" and "text/plain" (the plain text).
[[nodiscard]] QList<std::pair<QString, QByteArray>> clipboardFormats(const QString &text, const QString &family = {});

// One run of inline text with its marks, as md4c read it.
struct Run
{
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    QString link; // the address, when the run is a link's text
    friend bool operator==(const Run &, const Run &) = default;
};
// The inline runs of one line (no block syntax is read: "# x" and "1. x" are text).
[[nodiscard]] QList<Run> inlineRuns(const QString &line);

} // namespace TextFormat
