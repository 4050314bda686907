#pragma once

#include "core/apperror.h"
#include "core/secretstore.h"
#include "core/tokenprovider.h"

#include <QMap>

namespace TestSupport {

// Secrets in memory; `reachable` false behaves like a missing or locked Secret Service.
class MemorySecretStore : public SecretStore
{
public:
    QMap<QString, QString> items;
    bool reachable = true;
    int writes = 0;

    QCoro::Task<std::optional<QString>> get(QString name) override
    {
        if (!reachable)
            throw AppError::message(unavailableText());
        if (!items.contains(name))
            co_return std::nullopt;
        co_return items.value(name);
    }

    QCoro::Task<bool> set(std::optional<QString> value, QString name) override
    {
        ++writes;
        if (!reachable)
            co_return false;
        items.remove(name);
        if (value && !value->isEmpty())
            items.insert(name, *value);
        co_return true;
    }
};

// Hands out "token-1", "token-2", … : a new one after each expireToken(), as a refresh would.
class FakeTokenProvider : public TokenProvider
{
public:
    bool signedIn = true;
    int generation = 1;
    int expiries = 0;

    QCoro::Task<QString> token() override
    {
        if (!signedIn)
            throw AppError::message(QStringLiteral("Please sign in again."));
        co_return QStringLiteral("token-%1").arg(generation);
    }

    void expireToken() override
    {
        ++expiries;
        ++generation;
    }
};

} // namespace TestSupport
