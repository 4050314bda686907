#include "core/log.h"

#include "core/apperror.h"

Q_LOGGING_CATEGORY(lcCore, "scrivlo.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCloud, "scrivlo.cloud", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDesktop, "scrivlo.desktop", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "scrivlo.app", QtInfoMsg)

namespace Log {

QString describe(const std::exception &error)
{
    return describeError(error);
}

void detach(QCoro::Task<> task, const char *what, const QLoggingCategory &category)
{
    // The category outlives every task: it is a function-local static of its library.
    task.then([] {}, [what, &category](const std::exception &error) {
        qCWarning(category).noquote() << what << "failed:" << describe(error);
    });
}

void swallowed(const std::exception &error, const char *what, const QLoggingCategory &category)
{
    // Debug level: these failures are expected and harmless (a background write, an offline refresh).
    qCDebug(category).noquote() << what << "failed:" << describe(error);
}

} // namespace Log
