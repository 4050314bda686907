#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Where secrets live: short UTF-8 strings stored under an item name. The desktop implementation is the
// Secret Service (cloud/keychain.h); nothing secret is ever written anywhere else.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The stored value, or nothing when the item is absent. Throws AppError (unavailableText() or
    // lockedText()) when the store cannot be reached or stays locked: that says nothing about the item, so callers must
    // not take it for "no key" or "signed out".
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> get(QString name) = 0;

    // Stores `value` in place of the item's value (never removing it first, so that a reader at the same
    // moment sees the old value or the new one), or removes the item when `value` is absent or empty.
    // Returns false when the store could not be reached or is locked, so that the caller can tell the user
    // instead of losing the secret silently.
    [[nodiscard]] virtual QCoro::Task<bool> set(std::optional<QString> value, QString name) = 0;

    // The store answered, but keeps the item locked (its unlock prompt was cancelled or could not show).
    [[nodiscard]] static QString lockedText()
    {
        return QStringLiteral("Your system keyring is locked, so Scrivlo can't read your sign-in or keys. Unlock it "
                              "(in Passwords and Keys, or by logging out and in again), then try again. Nothing "
                              "was removed.");
    }

    [[nodiscard]] static QString unavailableText()
    {
        return QStringLiteral("Your system keyring is locked or unavailable, so Scrivlo can't read what it keeps "
                              "there. Unlock it (or start GNOME Keyring or KWallet) and try again.");
    }
};
