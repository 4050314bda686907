#pragma once

#include "core/usageservice.h"

// Where usage counters live beyond this process: the account's documents in the database.
class UsageBackend
{
public:
    virtual ~UsageBackend() = default;

    [[nodiscard]] virtual bool isAvailable() const = 0; // an account is signed in
    // Gets what a write needs before it can go out (the account's token), so that once it returns the
    // write's own request starts at once. Throws when that cannot be had.
    [[nodiscard]] virtual QCoro::Task<> prepare() { co_return; }
    // Adds one own-key run's counters to that day's document, creating it.
    [[nodiscard]] virtual QCoro::Task<> increment(QString day, DayStat add) = 0;
    // The documents of a usage collection ("daily" or "byok") from `since` on, by day key; throws on failure.
    [[nodiscard]] virtual QCoro::Task<QMap<QString, DayStat>> read(QString collection, QString since) = 0;
};
