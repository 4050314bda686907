#pragma once

#include "core/tokenprovider.h"

#include <QObject>

// The user's account. For now it only answers for the hosted service that nobody is signed in.
class AuthService : public QObject, public TokenProvider
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY signedInChanged)

public:
    explicit AuthService(QObject *parent = nullptr);

    [[nodiscard]] bool isSignedIn() const { return false; }

    [[nodiscard]] QCoro::Task<QString> token() override;
    void expireToken() override {}

Q_SIGNALS:
    void signedInChanged();
};
