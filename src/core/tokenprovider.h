#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The signed-in account's identity token, as the hosted service and the database need it.
class TokenProvider
{
public:
    virtual ~TokenProvider() = default;

    // A currently valid identity token, refreshed first when it is about to expire. Throws AppError with a
    // finished sentence when nobody is signed in or the refresh fails.
    [[nodiscard]] virtual QCoro::Task<QString> token() = 0;

    // Forgets the token's expiry so that the next token() refreshes (after the server refused it).
    virtual void expireToken() = 0;
};
