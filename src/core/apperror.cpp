#include "core/apperror.h"

AppError::AppError(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_utf8(m_text.toUtf8())
{ }

QString AppError::connectionText()
{
    return QStringLiteral("Can't connect. Check your internet connection and try again.");
}

QString describeError(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->text();
    return QString::fromLocal8Bit(error.what());
}
