#include "core/timesaved.h"

#include <cmath>

namespace TimeSaved {

qint64 seconds(const QString &output, double elapsed)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : output) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    const double estimate = std::round(double(words) * 2.4 * 1.5 - elapsed);
    return estimate > 0 ? qint64(estimate) : 0;
}

QString format(qint64 seconds)
{
    if (seconds <= 59)
        return QString::number(seconds) + u's';
    if (seconds >= 3600) {
        const qint64 minutes = (seconds / 60) % 60;
        const QString hours = QString::number(seconds / 3600) + u'h';
        return minutes == 0 ? hours : hours + u' ' + QString::number(minutes) + u'm';
    }
    return QString::number(seconds / 60) + u'm';
}

} // namespace TimeSaved
