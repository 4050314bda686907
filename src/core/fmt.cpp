#include "core/fmt.h"

#include <cstdio>

namespace Fmt {
namespace {

// The C library's printf, whose rounding of the binary quotient is the one wanted ("1.2M" for 1,250,000, an
// exact tie rounded to even); QString::asprintf rounds such ties away from zero.
QString printf(const char *format, double value)
{
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer, qBound(0, length, int(sizeof buffer) - 1));
}

} // namespace

QString compact(qint64 n)
{
    if (n <= 999)
        return QString::number(n);
    if (n <= 9999)
        return printf("%.1fK", double(n) / 1000);
    if (n <= 999999)
        return printf("%.0fK", double(n) / 1000);
    return printf("%.1fM", double(n) / 1000000);
}

} // namespace Fmt
