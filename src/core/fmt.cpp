#include "core/fmt.h"

namespace Fmt {

QString compact(qint64 n)
{
    if (n <= 999)
        return QString::number(n);
    if (n <= 9999)
        return QString::asprintf("%.1fK", double(n) / 1000);
    if (n <= 999999)
        return QString::asprintf("%.0fK", double(n) / 1000);
    return QString::asprintf("%.1fM", double(n) / 1000000);
}

} // namespace Fmt
