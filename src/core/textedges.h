#pragma once

#include <QString>

// The edges of a run's text: the model gets the text trimmed, and the answer goes back between the
// input's own leading and trailing whitespace, so that a replaced paragraph keeps its indent and newline.
namespace TextEdges {

// The answer between the input's leading and trailing whitespace; an input of only whitespace adds none.
[[nodiscard]] QString keep(const QString &input, const QString &answer);

} // namespace TextEdges
