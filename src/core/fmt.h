#pragma once

#include <QString>

// Short counts for statistics: "999", "1.2K", "12K", "1.5M".
namespace Fmt {

[[nodiscard]] QString compact(qint64 count);

} // namespace Fmt
