#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Paragraphs out of hard-wrapped text (PDF text layers, recognised lines): which lines start list items,
// how blocks are joined, and the re-flow of a page's lines into one paragraph per block.
namespace Reflow {

// True when the trimmed line starts a list item: a bullet ("•", "- ", "* ", "– ", "◦") or a short number or
// single letter followed by "." or ")" and whitespace ("1. ", "12) ", "b. ").
[[nodiscard]] bool isListLine(QStringView line);

// The blocks in order: list items on consecutive lines, anything else set apart by a blank line.
[[nodiscard]] QString joinBlocks(const QStringList &blocks);

// Joins the hard-wrapped lines of extracted text into paragraphs: a blank line or a list item starts a new
// block, a word hyphenated at a line end is joined again, and a short line ending a sentence ends its
// paragraph.
[[nodiscard]] QString reflow(const QString &text);

// Spaces and tabs only, at both ends: line breaks and other whitespace stay.
[[nodiscard]] QStringView trimmedBlank(QStringView text);

} // namespace Reflow
