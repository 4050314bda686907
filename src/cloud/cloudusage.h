#pragma once

#include "core/usagebackend.h"

class AuthService;
class Firestore;

// Usage documents of the signed-in account: users/{uid}/byok/{day} written here, users/{uid}/daily/{day}
// written by the hosted service.
class CloudUsage : public UsageBackend
{
public:
    CloudUsage(AuthService &auth, Firestore &database);

    [[nodiscard]] bool isAvailable() const override;
    [[nodiscard]] QCoro::Task<> prepare() override;
    [[nodiscard]] QCoro::Task<> increment(QString day, DayStat add) override;
    [[nodiscard]] QCoro::Task<QMap<QString, DayStat>> read(QString collection, QString since) override;

private:
    AuthService &m_auth;
    Firestore &m_database;
};
