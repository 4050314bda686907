#pragma once

#include "core/secretstore.h"

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet), as items of Scrivlo's application id.
// There is no plain-text fallback: without a reachable service, reads find nothing and writes report false.
class Keychain : public SecretStore
{
public:
    explicit Keychain(QString service = {}); // empty: the application id

    [[nodiscard]] QCoro::Task<std::optional<QString>> get(QString name) override;
    [[nodiscard]] QCoro::Task<bool> set(std::optional<QString> value, QString name) override;

private:
    QString m_service;
};
