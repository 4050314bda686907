#include "cloud/phonelink.h"

#include "core/apperror.h"
#include "core/config.h"
#include "core/http.h"
#include "core/tokenprovider.h"

#include <QJsonObject>

namespace {

constexpr double kPhoneLinkTimeout = 45;

QCoro::Task<QJsonObject> call(TokenProvider &auth, QByteArray method)
{
    const QString token = co_await auth.token();
    const HTTP::Headers headers{{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()}};
    const HTTP::Response response = co_await HTTP::json(Config::serverEndpoint(QStringLiteral("api/shortcut/key")),
                                                        method, headers, std::nullopt, kPhoneLinkTimeout);
    if (response.status != 200 || !response.body || !response.body->isObject())
        throw AppError::message(
            HTTP::errorMessage(response.body).value_or(QStringLiteral("Something went wrong. Please try again.")));
    co_return response.body->toObject();
}

} // namespace

namespace PhoneLink {

QCoro::Task<bool> connected(TokenProvider &auth)
{
    const QJsonObject answer = co_await call(auth, QByteArrayLiteral("GET"));
    // Missing or not a boolean: no phone.
    co_return answer.value(QStringLiteral("exists")).toBool(false);
}

QCoro::Task<> turnOff(TokenProvider &auth)
{
    co_await call(auth, QByteArrayLiteral("DELETE"));
}

} // namespace PhoneLink
