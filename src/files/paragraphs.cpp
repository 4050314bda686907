// Recognised lines grouped into paragraphs by their geometry.
#include "files/localtools.h"
#include "files/reflow.h"

#include <algorithm>
#include <vector>

namespace LocalTools {

QString paragraphs(const QList<OCRLine> &lines)
{
    if (lines.isEmpty())
        return {};
    std::vector<double> heights;
    heights.reserve(std::size_t(lines.size()));
    for (const OCRLine &line : lines)
        heights.push_back(line.box.height());
    std::sort(heights.begin(), heights.end());
    const double h = std::max(heights[heights.size() / 2], 0.0001);

    QStringList blocks;
    QString paragraph;
    const OCRLine *previous = nullptr;
    for (const OCRLine &line : lines) {
        const QString t = Reflow::trimmedBlank(line.text).toString();
        if (t.isEmpty())
            continue;
        bool starts = previous == nullptr;
        if (previous) {
            // QRectF's top() is its smaller y, which here is the box's bottom edge.
            const double gap = previous->box.top() - line.box.bottom();
            starts = gap > 0.75 * h || gap < -1.5 * h || line.box.top() > previous->box.bottom() - 0.3 * h
                || Reflow::isListLine(t);
        }
        if (starts) {
            if (!paragraph.isEmpty())
                blocks << paragraph;
            paragraph = t;
        } else if (!paragraph.endsWith(u'-') || paragraph.endsWith(u" -")) {
            paragraph += u' ' + t;
        } else { // a word hyphenated at the line end
            paragraph.chop(1);
            paragraph += t;
        }
        previous = &line;
    }
    if (!paragraph.isEmpty())
        blocks << paragraph;
    return Reflow::joinBlocks(blocks);
}

} // namespace LocalTools
