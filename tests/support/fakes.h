#pragma once

#include "core/apperror.h"
#include "core/secretstore.h"
#include "core/tokenprovider.h"
#include "core/usagebackend.h"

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

// The account's usage documents, out of reach: every read fails, as with a failing document store.
class UnreadableUsage : public UsageBackend
{
public:
    bool isAvailable() const override { return true; }
    QCoro::Task<> increment(QString, DayStat) override { co_return; }
    QCoro::Task<QMap<QString, DayStat>> read(QString, QString) override
    {
        throw AppError::message(QStringLiteral("Can't connect. Check your internet connection and try again."));
        co_return {};
    }
};

} // namespace TestSupport
