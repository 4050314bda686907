#include "cloud/authservice.h"

#include "cloud/firestore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/config.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/secretstore.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>

namespace {

const QString kRefreshKey = QStringLiteral("auth.refreshToken");
// The identity token and when it expires, kept so that each command of the command line need not refresh.
const QString kIdTokenKey = QStringLiteral("auth.idToken");
constexpr double kCallTimeout = 45;
constexpr double kSignOutTimeout = 5; // telling the server is a courtesy: sign-out never waits long for it
constexpr double kRefreshTimeout = 60;
constexpr qint64 kEarlyExpiry = 120; // a token counts as expired two minutes early

AppError message(const char *text)
{
    return AppError::message(QString::fromUtf8(text));
}

// The secure-token service's own word that the refresh token is no good: a JSON error with one of its codes.
bool isRefusal(int status, const std::optional<QJsonValue> &body)
{
    if (status != 400 && status != 401 && status != 403)
        return false;
    static const QStringList codes{QStringLiteral("TOKEN_EXPIRED"),          QStringLiteral("INVALID_REFRESH_TOKEN"),
                                   QStringLiteral("USER_NOT_FOUND"),         QStringLiteral("USER_DISABLED"),
                                   QStringLiteral("INVALID_GRANT_TYPE"),     QStringLiteral("MISSING_REFRESH_TOKEN"),
                                   QStringLiteral("PROJECT_NUMBER_MISMATCH")};
    const QString code = HTTP::errorMessage(body).value_or(QString()).section(u' ', 0, 0).toUpper();
    return codes.contains(code);
}

} // namespace

qint64 AuthService::tokenLifetime(const QJsonObject &response, QStringView key)
{
    // An hour when the answer says nothing usable; never negative nor past a day, which QDateTime could not add.
    constexpr qint64 hour = 3600;
    bool ok = false;
    const qint64 seconds = Json::string(response, key).value_or(QString()).toLongLong(&ok);
    return ok ? std::clamp<qint64>(seconds, 0, 24 * hour) : hour;
}

QString AuthUser::initials() const
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString letters;
    for (const QString &word : words.mid(0, 2))
        letters += word.front();
    if (letters.isEmpty() && !email.isEmpty())
        letters = email.front();
    return letters.toUpper();
}

QByteArray AuthUser::toJson() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("uid"), uid},
                                     {QStringLiteral("email"), email},
                                     {QStringLiteral("name"), name}})
        .toJson(QJsonDocument::Compact);
}

std::optional<AuthUser> AuthUser::fromJson(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const auto uid = Json::string(object, u"uid");
    const auto email = Json::string(object, u"email");
    const auto name = Json::string(object, u"name");
    if (!uid || !email || !name || uid->isEmpty())
        return std::nullopt;
    return AuthUser{*uid, *email, *name};
}

AuthService::AuthService(AppState &state, SecretStore &secrets, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_secrets(secrets)
{ }

QCoro::Task<> AuthService::restore()
{
    bool sessionStored = false;
    try {
        const std::optional<QString> refreshToken = co_await m_secrets.get(kRefreshKey);
        sessionStored = refreshToken && !refreshToken->isEmpty();
    } catch (const AppError &error) {
        // Locked or unavailable says nothing about the session: the stored user stays signed in, and the
        // keyring is asked again when a token is needed (it is often unlocked just after login).
        Log::swallowed(error, "Reading the session from the keyring", lcCloud());
        m_secretsProblem = error.text();
        sessionStored = true;
    }
    if (!sessionStored)
        co_return;
    if (auto user = AuthUser::fromJson(m_state.authUser())) {
        m_user = std::move(user);
        Q_EMIT userChanged();
    }
}

QString AuthService::friendly(const QString &code)
{
    const QString upper = code.toUpper();
    const auto startsWith = [&](std::initializer_list<const char *> prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](const char *prefix) { return upper.startsWith(QLatin1String(prefix)); });
    };
    if (startsWith({"EMAIL_EXISTS"}))
        return QStringLiteral("An account with this email already exists. Try signing in.");
    if (startsWith({"INVALID_LOGIN_CREDENTIALS", "INVALID_PASSWORD", "EMAIL_NOT_FOUND"}))
        return QStringLiteral("Email or password is incorrect.");
    if (startsWith({"WEAK_PASSWORD"}))
        return QStringLiteral("Use a password with at least 6 characters.");
    if (startsWith({"INVALID_EMAIL", "MISSING_EMAIL"}))
        return QStringLiteral("That email address doesn't look right.");
    if (startsWith({"TOO_MANY_ATTEMPTS"}))
        return QStringLiteral("Too many attempts. Please wait a few minutes and try again.");
    if (startsWith({"USER_DISABLED"}))
        return QStringLiteral("This account has been disabled.");
    if (startsWith({"OPERATION_NOT_ALLOWED", "CONFIGURATION_NOT_FOUND"}))
        return QStringLiteral("Sign-in isn't available yet. Please try again later.");
    return QStringLiteral("Something went wrong. Please try again.");
}

QCoro::Task<QJsonObject> AuthService::call(QString method, QJsonObject body)
{
    QUrl url = Config::identityEndpoint(method);
    url.setQuery(QUrlQuery{{QStringLiteral("key"), Config::webApiKey()}});
    const QByteArray post = QByteArrayLiteral("POST");
    const HTTP::Response response = co_await HTTP::json(url, post, {}, QJsonValue(body), kCallTimeout);
    if (response.status == 200 && response.body && response.body->isObject())
        co_return response.body->toObject();
    if (response.status >= 500 || (response.status != 400 && !HTTP::errorMessage(response.body)))
        throw AppError::message(
            QStringLiteral("Scrivlo's sign-in service isn't answering properly (%1). Please try again later.")
                .arg(response.status == 200 ? QStringLiteral("an answer that couldn't be read")
                                            : QStringLiteral("error ") + QString::number(response.status)));
    throw AppError::message(friendly(HTTP::errorMessage(response.body).value_or(QString())));
}

QCoro::Task<> AuthService::commitSession(QJsonObject response, AuthUser user)
{
    // The settings first, then the keyring, and the session before stays whole until both took the new one:
    // a sign-in that cannot be kept must not end the one that works.
    const QByteArray before = m_state.authUser();
    if (!m_state.setAuthUser(user.toJson()))
        throw AppError::message(AppSettings::cannotSaveText(m_state.filePath()));
    const QString refreshToken = Json::string(response, u"refreshToken").value_or(QString());
    const bool stored = co_await m_secrets.set(refreshToken, kRefreshKey);
    if (!stored) {
        if (before.isEmpty())
            m_state.resetAuthUser();
        else if (!m_state.setAuthUser(before))
            qCWarning(lcCloud) << "The settings could not be given back the account signed in before";
        // A session that would be gone at the next start is no sign-in: say so now.
        throw message("No secure storage is available, so Scrivlo can't keep you signed in. Install or unlock "
                      "a keyring such as GNOME Keyring or KWallet, then try again.");
    }
    m_idToken = Json::string(response, u"idToken").value_or(QString());
    m_expiry = m_now().addSecs(tokenLifetime(response, u"expiresIn"));
    m_rejectedToken.clear();
    m_secretsProblem.reset();
    const bool changed = m_user != user;
    m_user = std::move(user);
    if (changed)
        Q_EMIT userChanged();
    co_await keepIdToken();
}

QCoro::Task<> AuthService::keepIdToken()
{
    if (!m_user || m_idToken.isEmpty())
        co_return;
    const QByteArray stored = QJsonDocument(QJsonObject{{QStringLiteral("uid"), m_user->uid},
                                                        {QStringLiteral("token"), m_idToken},
                                                        {QStringLiteral("expires"), m_expiry.toSecsSinceEpoch()}})
                                  .toJson(QJsonDocument::Compact);
    // Only saves the next command a refresh: a failure costs nothing else.
    const bool kept = co_await m_secrets.set(QString::fromUtf8(stored), kIdTokenKey);
    if (!kept)
        qCDebug(lcCloud) << "The identity token could not be kept in the keyring";
}

QCoro::Task<bool> AuthService::takeKeptIdToken()
{
    if (!m_user)
        co_return false;
    // Thrown on when the keyring is locked: the refresh would need it just the same.
    const std::optional<QString> stored = co_await m_secrets.get(kIdTokenKey);
    if (!stored)
        co_return false;
    const QJsonObject kept = QJsonDocument::fromJson(stored->toUtf8()).object();
    const QString token = Json::string(kept, u"token").value_or(QString());
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(kept.value(QStringLiteral("expires")).toInteger());
    if (Json::string(kept, u"uid") != m_user->uid || token.isEmpty() || token == m_rejectedToken
        || m_now().secsTo(expiry) <= kEarlyExpiry)
        co_return false;
    m_idToken = token;
    m_expiry = expiry;
    co_return true;
}

QCoro::Task<bool> AuthService::reload()
{
    m_state.reload();
    std::optional<QString> refreshToken;
    try {
        refreshToken = co_await m_secrets.get(kRefreshKey);
    } catch (const AppError &error) {
        Log::swallowed(error, "Reading the session from the keyring", lcCloud());
        co_return false; // nothing known: the session stays as it is
    }
    std::optional<AuthUser> stored;
    if (refreshToken && !refreshToken->isEmpty())
        stored = AuthUser::fromJson(m_state.authUser());
    if (stored == m_user)
        co_return false;
    m_user = stored;
    m_idToken.clear(); // a token of the account before
    m_expiry = QDateTime();
    Q_EMIT userChanged();
    co_return true;
}

QCoro::Task<> AuthService::persist(AuthUser user)
{
    if (!m_state.setAuthUser(user.toJson()))
        throw AppError::message(AppSettings::cannotSaveText(m_state.filePath()));
    const bool changed = m_user != user;
    m_user = std::move(user);
    if (changed)
        Q_EMIT userChanged();
    co_return;
}

QCoro::Task<QJsonObject> AuthService::startSession(QString method, QString email, QString password)
{
    const QJsonObject request{{QStringLiteral("email"), email},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject response = co_await call(method, request);
    // Nothing of an answer that does not name the account and carry its tokens is kept.
    if (!Json::string(response, u"localId") || Json::string(response, u"localId")->isEmpty()
        || Json::string(response, u"idToken").value_or(QString()).isEmpty()
        || Json::string(response, u"refreshToken").value_or(QString()).isEmpty())
        throw message("Something went wrong. Please try again.");
    co_return response;
}

QCoro::Task<> AuthService::signIn(QString email, QString password)
{
    const QString method = QStringLiteral("accounts:signInWithPassword");
    const QJsonObject response = co_await startSession(method, email, password);
    const auto uid = Json::string(response, u"localId");
    QString name = Json::string(response, u"displayName").value_or(QString());
    AuthUser user{*uid, Json::string(response, u"email").value_or(email), name};
    QCoro::Task<> keeping = commitSession(response, user); // made first: GCC 12 destroys a co_await's argument twice
    co_await keeping;
    if (!name.isEmpty())
        co_return;

    const QString profilePath = QStringLiteral("users/") + *uid;
    const QString nameKey = QStringLiteral("name");
    try {
        if (m_database) {
            const auto profile = co_await m_database->get(profilePath);
            if (profile && profile->value(nameKey).typeId() == QMetaType::QString)
                name = profile->value(nameKey).toString();
        }
    } catch (const std::exception &error) {
        Log::swallowed(error, "Reading the profile's name", lcCloud()); // a nicety: sign-in goes on
    }
    if (name.isEmpty())
        name = email.split(u'@', Qt::SkipEmptyParts).value(0);
    user.name = name;
    try {
        QCoro::Task<> renaming = persist(user);
        co_await renaming;
    } catch (const AppError &error) {
        Log::swallowed(error, "Keeping the profile's name", lcCloud()); // signed in all the same
    }
}

QCoro::Task<> AuthService::signUp(QString name, QString email, QString password)
{
    const QString method = QStringLiteral("accounts:signUp");
    const QJsonObject response = co_await startSession(method, email, password);
    const auto uid = Json::string(response, u"localId");
    QCoro::Task<> keeping = commitSession(response, {*uid, email, name});
    co_await keeping;
    {
        const QString update = QStringLiteral("accounts:update");
        const QJsonObject nameChange{{QStringLiteral("idToken"), m_idToken},
                                     {QStringLiteral("displayName"), name},
                                     {QStringLiteral("returnSecureToken"), false}};
        try {
            co_await call(update, nameChange);
        } catch (const std::exception &error) {
            Log::swallowed(error, "Setting the name on sign-up", lcCloud());
        }
    }
    const QString profilePath = QStringLiteral("users/") + *uid;
    const QVariantMap profile{{QStringLiteral("name"), name},
                              {QStringLiteral("email"), email},
                              {QStringLiteral("platform"), QStringLiteral("Linux")},
                              {QStringLiteral("createdAt"), m_now()}};
    try {
        if (m_database)
            co_await m_database->set(profilePath, profile, true);
    } catch (const std::exception &error) {
        Log::swallowed(error, "Writing the profile", lcCloud());
    }
}

QCoro::Task<> AuthService::sendPasswordReset(QString email)
{
    const QString method = QStringLiteral("accounts:sendOobCode");
    const QJsonObject request{{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                              {QStringLiteral("email"), email}};
    // The service names the address it mails; without that nothing says a mail is on its way.
    const QJsonObject answer = co_await call(method, request);
    if (!Json::string(answer, u"email"))
        throw message("Couldn't send the reset link: the sign-in service's answer couldn't be read. Please try again.");
}

QCoro::Task<> AuthService::updateName(QString name)
{
    if (!m_user)
        co_return;
    const QString idToken = co_await token();
    const QString method = QStringLiteral("accounts:update");
    const QJsonObject request{{QStringLiteral("idToken"), idToken},
                              {QStringLiteral("displayName"), name},
                              {QStringLiteral("returnSecureToken"), false}};
    co_await call(method, request);
    AuthUser user = *m_user;
    user.name = name;
    QCoro::Task<> renaming = persist(user);
    co_await renaming;
    const QString profilePath = QStringLiteral("users/") + user.uid;
    const QVariantMap profile{{QStringLiteral("name"), name}};
    try {
        if (m_database)
            co_await m_database->set(profilePath, profile, true);
    } catch (const std::exception &error) {
        Log::swallowed(error, "Updating the profile's name", lcCloud());
    }
}

void AuthService::forget()
{
    m_state.resetAuthUser();
    m_idToken.clear();
    m_expiry = QDateTime();
    m_secretsProblem.reset();
    if (m_user) {
        m_user.reset();
        Q_EMIT userChanged();
    }
}

QCoro::Task<bool> AuthService::dropSession()
{
    forget();
    const bool idTokenGone = co_await m_secrets.set(std::nullopt, kIdTokenKey);
    const bool refreshTokenGone = co_await m_secrets.set(std::nullopt, kRefreshKey);
    co_return idTokenGone && refreshTokenGone;
}

QCoro::Task<bool> AuthService::signOut()
{
    std::optional<QString> refreshToken;
    try {
        refreshToken = co_await m_secrets.get(kRefreshKey);
    } catch (const AppError &error) {
        Log::swallowed(error, "Reading the session to end it", lcCloud());
    }
    const bool removed = co_await dropSession();
    if (refreshToken && !refreshToken->isEmpty()) {
        // The server ends the session too, so that the token is worth nothing wherever it is left.
        try {
            const QJsonObject request{{QStringLiteral("refreshToken"), *refreshToken}};
            QUrl url = Config::identityEndpoint(QStringLiteral("accounts:signOut"));
            url.setQuery(QUrlQuery{{QStringLiteral("key"), Config::webApiKey()}});
            const HTTP::Response response
                = co_await HTTP::json(url, QByteArrayLiteral("POST"), {}, QJsonValue(request), kSignOutTimeout);
            if (response.status != 200)
                qCDebug(lcCloud) << "The sign-in service did not end the session:" << response.status;
        } catch (const std::exception &error) {
            Log::swallowed(error, "Ending the session on the server", lcCloud());
        }
    }
    co_return removed;
}

QCoro::Task<> AuthService::deleteAccount()
{
    const QString token = co_await this->token();
    const HTTP::Headers headers{{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()}};
    const HTTP::Response response
        = co_await HTTP::json(Config::serverEndpoint(QStringLiteral("api/account/delete")), QByteArrayLiteral("POST"),
                              headers, QJsonValue(QJsonObject()), kCallTimeout);
    if (response.status != 200)
        throw AppError::message(HTTP::errorMessage(response.body)
                                    .value_or(QStringLiteral("Couldn't delete your account. Please try again.")));
}

void AuthService::setTokenForTesting(const QString &token, const QDateTime &expiry)
{
    m_idToken = token;
    m_expiry = expiry;
}

QCoro::Task<QString> AuthService::token()
{
    // Copies, not members: QCoro's return_value moves from any non-const lvalue it is given.
    if (!m_idToken.isEmpty() && m_expiry.isValid() && m_now().secsTo(m_expiry) > kEarlyExpiry)
        co_return QString(m_idToken);

    // One refresh in flight, however many callers ask: later callers wait for the first one's outcome.
    if (m_refreshing) {
        co_await qCoro(this, &AuthService::refreshFinished);
    } else {
        m_refreshing = true;
        try {
            const bool kept = co_await takeKeptIdToken();
            if (kept) {
                m_refreshOutcome = QString(m_idToken);
            } else {
                QCoro::Task<QString> refreshing = refresh(); // made first: GCC 12 and co_await in expressions
                m_refreshOutcome = co_await refreshing;
            }
        } catch (const AppError &error) {
            m_refreshOutcome = error;
        } catch (const std::exception &error) {
            m_refreshOutcome = AppError::message(describeError(error));
        }
        m_refreshing = false;
        Q_EMIT refreshFinished();
    }
    if (const auto *error = std::get_if<AppError>(&m_refreshOutcome))
        throw *error;
    co_return QString(std::get<QString>(m_refreshOutcome));
}

void AuthService::expireToken()
{
    // Refused by a server: neither this token nor the keyring's copy of it is offered again.
    if (!m_idToken.isEmpty())
        m_rejectedToken = m_idToken;
    m_expiry = QDateTime();
}

QCoro::Task<QString> AuthService::refresh()
{
    // Thrown on when the keyring is locked or unreachable: that says nothing about the session, which stays.
    std::optional<QString> refreshToken = co_await m_secrets.get(kRefreshKey);
    if (!refreshToken || refreshToken->isEmpty()) {
        co_await dropSession();
        throw message("Please sign in again.");
    }
    for (int attempt = 0;; ++attempt) {
        const HTTP::RawResponse response = co_await requestRefresh(*refreshToken);
        const QJsonObject answer = Json::objectOrEmpty(HTTP::decode(response.body));
        const auto idToken = Json::string(answer, u"id_token");
        if (response.status == 200 && idToken && !idToken->isEmpty()) {
            m_idToken = *idToken;
            m_expiry = m_now().addSecs(tokenLifetime(answer, u"expires_in"));
            m_rejectedToken.clear();
            if (const auto next = Json::string(answer, u"refresh_token"); next && *next != *refreshToken) {
                const bool stored = co_await m_secrets.set(*next, kRefreshKey);
                if (!stored)
                    qCWarning(lcCloud) << "The renewed refresh token could not be kept in the keyring";
            }
            co_await keepIdToken();
            co_return QString(m_idToken);
        }
        // Only the service's own refusal of the refresh token ends the session; a proxy's page, a server error
        // or an unreadable answer leaves it for the next try.
        if (isRefusal(response.status, HTTP::decode(response.body))) {
            // Another command may have signed in again meanwhile: its session is the one to use, not to end.
            const std::optional<QString> now = co_await m_secrets.get(kRefreshKey);
            if (attempt == 0 && now && !now->isEmpty() && *now != *refreshToken) {
                refreshToken = now;
                continue;
            }
            co_await dropSession();
            throw message("Your session expired. Please sign in again.");
        }
        if (response.status >= 500)
            throw AppError::message(
                QStringLiteral("Scrivlo's sign-in service is having trouble (error %1). Please try again later.")
                    .arg(response.status));
        throw AppError::message(
            QStringLiteral(
                "Scrivlo's sign-in service sent an answer that couldn't be read (status %1). Please try again.")
                .arg(response.status));
    }
}

QCoro::Task<HTTP::RawResponse> AuthService::requestRefresh(QString refreshToken)
{
    QUrl url = Config::secureTokenUrl();
    url.setQuery(QUrlQuery{{QStringLiteral("key"), Config::webApiKey()}});
    const QByteArray body = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    const QByteArray post = QByteArrayLiteral("POST");
    const HTTP::Headers form{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
    co_return co_await HTTP::send(url, post, form, body, kRefreshTimeout);
}
