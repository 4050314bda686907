#pragma once

#include "core/apperror.h"
#include "core/http.h"
#include "core/tokenprovider.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>
#include <variant>

class AppState;
class Firestore;
class SecretStore;

// The signed-in user.
struct AuthUser
{
    QString uid;
    QString email;
    QString name;

    friend bool operator==(const AuthUser &, const AuthUser &) = default;

    // The first letters of the first two words of the name, or the first letter of the e-mail; upper case.
    [[nodiscard]] QString initials() const;
    [[nodiscard]] QByteArray toJson() const;
    [[nodiscard]] static std::optional<AuthUser> fromJson(const QByteArray &json);
};

// Who is signed in: sign-in and sign-up by e-mail and password, the identity token and its refresh through
// the secure-token service (both tokens live in the secret store, the identity token until it expires so
// that every command need not refresh; the user record lives in the settings). A locked or unreachable
// keyring is never taken for "signed out". Every failure is an AppError in the user's words.
class AuthService : public QObject, public TokenProvider
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY userChanged)
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)

public:
    AuthService(AppState &state, SecretStore &secrets, QObject *parent = nullptr);

    // The profile document is read and written through the database, which itself needs our tokens.
    void setDatabase(Firestore *database) { m_database = database; }
    // Restores the user when a refresh token is stored; sends nothing.
    [[nodiscard]] QCoro::Task<> restore();
    // Takes up the stored session again, as another process (the command line) may have changed it;
    // true when the signed-in account is now another one, or none.
    [[nodiscard]] QCoro::Task<bool> reload();

    [[nodiscard]] const std::optional<AuthUser> &user() const { return m_user; }
    [[nodiscard]] bool isSignedIn() const { return m_user.has_value(); }
    [[nodiscard]] QString email() const { return m_user ? m_user->email : QString(); }
    [[nodiscard]] QString name() const { return m_user ? m_user->name : QString(); }
    [[nodiscard]] QString initials() const { return m_user ? m_user->initials() : QString(); }

    [[nodiscard]] QCoro::Task<> signIn(QString email, QString password);
    [[nodiscard]] QCoro::Task<> signUp(QString name, QString email, QString password);
    [[nodiscard]] QCoro::Task<> sendPasswordReset(QString email);
    [[nodiscard]] QCoro::Task<> updateName(QString name);
    // Ends the session here and on the server (when it can be reached soon). False when the keyring could
    // not be cleared (locked or unreachable): the refresh token may still be stored there.
    [[nodiscard]] QCoro::Task<bool> signOut();
    // Asks the hosted service to delete the account and its data; throws AppError unless it did. The
    // session is left as it was: signing out is the caller's next step.
    [[nodiscard]] QCoro::Task<> deleteAccount();

    [[nodiscard]] QCoro::Task<QString> token() override;
    void expireToken() override;
    // Why the keyring could not be read when the session was restored (locked, unreachable), if it could not.
    [[nodiscard]] const std::optional<QString> &secretsProblem() const { return m_secretsProblem; }

    // The message for an identity-service error code ("EMAIL_EXISTS", "WEAK_PASSWORD : …").
    [[nodiscard]] static QString friendly(const QString &code);
    // Seconds a token lives by the answer's `key`.
    [[nodiscard]] static qint64 tokenLifetime(const QJsonObject &response, QStringView key);

    // Tests move time; the app leaves the system clock.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setTokenForTesting(const QString &token, const QDateTime &expiry);

Q_SIGNALS:
    void userChanged();
    void refreshFinished(); // internal: wakes callers waiting for the shared refresh

private:
    [[nodiscard]] QCoro::Task<QJsonObject> call(QString method, QJsonObject body);
    // Sign-in or sign-up: the answer, with its tokens stored; throws unless it names the account.
    [[nodiscard]] QCoro::Task<QJsonObject> startSession(QString method, QString email, QString password);
    [[nodiscard]] QCoro::Task<QString> refresh();
    [[nodiscard]] QCoro::Task<HTTP::RawResponse> requestRefresh(QString refreshToken);
    // Makes the answer of a sign-in or sign-up the session, all of it or nothing: throws, with the session
    // before kept, when the settings or the keyring cannot take it.
    [[nodiscard]] QCoro::Task<> commitSession(QJsonObject response, AuthUser user);
    // The identity token into the keyring, and back when it is the signed-in user's and still good.
    [[nodiscard]] QCoro::Task<> keepIdToken();
    [[nodiscard]] QCoro::Task<bool> takeKeptIdToken();
    // Keeps a changed user record for the next start; throws when it cannot, the session unchanged.
    [[nodiscard]] QCoro::Task<> persist(AuthUser user);
    void forget();
    // forget() and the tokens out of the keyring; false when they could not be removed.
    [[nodiscard]] QCoro::Task<bool> dropSession();

    AppState &m_state;
    SecretStore &m_secrets;
    Firestore *m_database = nullptr;
    std::optional<AuthUser> m_user;
    QString m_idToken;
    QDateTime m_expiry;
    QString m_rejectedToken; // a server refused it: the keyring's copy is not taken up again
    std::optional<QString> m_secretsProblem;
    bool m_refreshing = false;
    std::variant<QString, AppError> m_refreshOutcome{QString()};
    std::function<QDateTime()> m_now = &QDateTime::currentDateTimeUtc;
};
