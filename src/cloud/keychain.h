#pragma once

#include "core/secretstore.h"

#include <chrono>

class SecretLocks;

namespace QKeychain {
class Job;
}

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet), as items of Scrivlo's application id.
// There is no plain-text fallback: without a reachable, unlocked service, reads throw and writes report false.
class Keychain : public SecretStore
{
public:
    // `service` empty: the application id. A locked keyring may ask the user to unlock it: past `limit`
    // (by default SCRIVLO_KEYRING_TIMEOUT seconds, else 60) the operation counts as failed. `locks` tells a
    // locked item from an absent one, which a cancelled unlock prompt makes look alike; without it, "absent"
    // is taken as it comes.
    explicit Keychain(QString service = {}, std::optional<std::chrono::milliseconds> limit = std::nullopt,
                      SecretLocks *locks = nullptr);

    [[nodiscard]] QCoro::Task<std::optional<QString>> get(QString name) override;
    [[nodiscard]] QCoro::Task<bool> set(std::optional<QString> value, QString name) override;

private:
    [[nodiscard]] QCoro::Task<bool> finish(QKeychain::Job *job) const;
    // Whether the item is there but locked away.
    [[nodiscard]] QCoro::Task<bool> isLocked(const QString &name) const;

    QString m_service;
    SecretLocks *m_locks = nullptr;
    std::chrono::milliseconds m_limit;
};
