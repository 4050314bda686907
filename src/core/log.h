#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

// One logging category per library, switched the Qt way (QT_LOGGING_RULES="scrivlo.*.debug=true", or
// `scrivlo --verbose`). Lines never carry a key, a token, a password or the user's text.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcCloud)
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace Log {

// What an exception says, for a log line.
[[nodiscard]] QString describe(const std::exception &error);

// Starts `task` without waiting for it; whatever it throws is logged as `what` in `category`, since an
// exception in a task nobody awaits would otherwise vanish.
void detach(QCoro::Task<> task, const char *what, const QLoggingCategory &category = lcCore());

// For a catch block that deliberately goes on: logs what was swallowed, at debug level.
void swallowed(const std::exception &error, const char *what, const QLoggingCategory &category = lcCore());

} // namespace Log
