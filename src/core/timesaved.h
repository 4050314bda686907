#pragma once

#include <QString>

// The estimate of writing time one run saved, and the short text shown beside results and totals.
namespace TimeSaved {

// 3.6 seconds a word of `output` (2.4 to write it, plus half again to think), less the run's own time;
// rounded half away from zero, never negative.
[[nodiscard]] qint64 seconds(const QString &output, double elapsed);

// "42s", "5m", "2h", "1h 5m".
[[nodiscard]] QString format(qint64 seconds);

} // namespace TimeSaved
