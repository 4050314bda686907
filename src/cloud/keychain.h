#pragma once

#include "core/secretstore.h"

#include <chrono>

namespace QKeychain {
class Job;
}

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet), as items of Scrivlo's application id.
// There is no plain-text fallback: without a reachable, unlocked service, reads throw and writes report false.
class Keychain : public SecretStore
{
public:
    // `service` empty: the application id. A locked keyring may ask the user to unlock it: past `limit`
    // (by default SCRIVLO_KEYRING_TIMEOUT seconds, else 60) the operation counts as failed.
    explicit Keychain(QString service = {}, std::optional<std::chrono::milliseconds> limit = std::nullopt);

    [[nodiscard]] QCoro::Task<std::optional<QString>> get(QString name) override;
    [[nodiscard]] QCoro::Task<bool> set(std::optional<QString> value, QString name) override;

private:
    [[nodiscard]] QCoro::Task<bool> finish(QKeychain::Job *job) const;

    QString m_service;
    std::chrono::milliseconds m_limit;
};
