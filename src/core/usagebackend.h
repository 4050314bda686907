#pragma once

#include "core/usageservice.h"

// Where usage counters live beyond this process: the account's documents in the database.
class UsageBackend
{
public:
    virtual ~UsageBackend() = default;

    [[nodiscard]] virtual bool isAvailable() const = 0; // an account is signed in
    // Adds one own-key run's counters to that day's document, creating it.
    [[nodiscard]] virtual QCoro::Task<> increment(QString day, DayStat add) = 0;
    // The documents of a usage collection ("daily" or "byok") from `since` on, by day key; throws on failure.
    [[nodiscard]] virtual QCoro::Task<QMap<QString, DayStat>> read(QString collection, QString since) = 0;
};
