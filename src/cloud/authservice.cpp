#include "cloud/authservice.h"

#include "core/apperror.h"

AuthService::AuthService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<QString> AuthService::token()
{
    throw AppError::message(QStringLiteral("Please sign in again."));
    co_return {};
}
