#include "core/textedges.h"

namespace TextEdges {

QString keep(const QString &input, const QString &answer)
{
    qsizetype leading = 0;
    while (leading < input.size() && input.at(leading).isSpace())
        ++leading;
    if (leading == input.size())
        return answer; // only whitespace, or nothing
    qsizetype trailing = 0;
    while (input.at(input.size() - 1 - trailing).isSpace())
        ++trailing;
    return input.left(leading) + answer + input.right(trailing);
}

} // namespace TextEdges
