#include "identity.h"

#include "api.h"
#include "context.h"
#include "crypto.h"
#include "router.h"

namespace {

constexpr int64_t kRefreshLifetime = 180LL * 24 * 3600;
constexpr int64_t kResetLifetime = 3600;
constexpr size_t kMaxPasswordBytes = 4096;

struct Account
{
    std::string uid;
    std::string email;
    std::string passwordHash;
    std::string displayName;
    bool disabled = false;
    int64_t validAfter = 0; // tokens issued at or before this second are refused
};

std::optional<Account> findAccount(Database &db, const char *column, const std::string &value)
{
    // E-mail addresses match without regard to case; the unique index is on lower(email).
    const std::string where = std::string(column) == "email" ? "lower(email) = lower(?)" : "uid = ?";
    auto query = db.prepare("SELECT uid, email, password_hash, display_name, disabled, tokens_valid_after "
                            "FROM accounts WHERE "
                            + where);
    query.bind(1, value);
    if (!query.step())
        return std::nullopt;
    return Account{query.text(0), query.text(1), query.text(2), query.text(3), query.integer(4) != 0, query.integer(5)};
}

std::string stringField(const json &body, const char *key)
{
    const json &found = api::member(body, key);
    return found.is_string() ? found.get<std::string>() : std::string();
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool looksLikeEmail(const std::string &email)
{
    const auto at = email.find('@');
    if (email.size() > 254 || at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    if (dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    for (const unsigned char c : email)
        if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';')
            return false;
    return true;
}

size_t codePoints(const std::string &text)
{
    size_t count = 0;
    for (const unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Digits and letters only, like the identity service's own ids, so that they are safe in any path.
std::string newUid()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string random = crypto::randomBytes(28);
    std::string uid;
    for (const unsigned char byte : random)
        uid += alphabet[byte % 62];
    return uid;
}

// A new password ends every session of the account: identity tokens issued until now stop working everywhere,
// and refresh tokens, phone shortcut keys and reset links are revoked. Call inside the account's transaction.
void setPassword(Database &db, const std::string &uid, const std::string &hash)
{
    const int64_t now = api::nowSeconds();
    db.prepare("UPDATE accounts SET password_hash = ?, "
               "tokens_valid_after = CASE WHEN tokens_valid_after >= ? THEN tokens_valid_after + 1 ELSE ? END "
               "WHERE uid = ?")
        .bind(1, hash)
        .bind(2, now)
        .bind(3, now)
        .bind(4, uid)
        .run();
    db.prepare("DELETE FROM refresh_tokens WHERE uid = ?").bind(1, uid).run();
    db.prepare("DELETE FROM shortcut_keys WHERE uid = ?").bind(1, uid).run();
    db.prepare("DELETE FROM reset_codes WHERE uid = ?").bind(1, uid).run();
}

const ApiError kTooManyAttempts(400,
                                "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled "
                                "due to many failed login attempts. Try again later.");

std::string issueRefreshToken(Database &db, const std::string &uid)
{
    const std::string token = crypto::randomToken(32);
    db.prepare("INSERT INTO refresh_tokens (hash, uid, expires_at) VALUES (?, ?, ?)")
        .bind(1, crypto::sha256Hex(token))
        .bind(2, uid)
        .bind(3, api::nowSeconds() + kRefreshLifetime)
        .run();
    return token;
}

// A new session for an account whose credentials were checked a moment ago. A password reset in between
// ends it before it starts: the account's tokens_valid_after must still be what the check saw.
json sessionFields(ServerContext &context, const Account &account, const char *staleError)
{
    Database::Transaction transaction(context.db, account.uid);
    auto current = context.db.prepare("SELECT tokens_valid_after, disabled FROM accounts WHERE uid = ?");
    current.bind(1, account.uid);
    if (!current.step() || current.integer(0) != account.validAfter)
        throw ApiError(400, staleError);
    if (current.integer(1) != 0)
        throw ApiError(400, "USER_DISABLED");
    const std::string refreshToken = issueRefreshToken(context.db, account.uid);
    transaction.commit();
    return {{"localId", account.uid},
            {"email", account.email},
            {"idToken", context.issueToken(account.uid, account.email, account.validAfter)},
            {"refreshToken", refreshToken},
            {"expiresIn", std::to_string(TokenSigner::lifetime)}};
}

void signUp(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    context.checkKey(request);
    const json body = api::parseObject(request);
    const std::string email = stringField(body, "email");
    const std::string password = stringField(body, "password");
    if (email.empty())
        throw ApiError(400, "MISSING_EMAIL");
    if (!looksLikeEmail(email))
        throw ApiError(400, "INVALID_EMAIL");
    if (password.empty())
        throw ApiError(400, "MISSING_PASSWORD");
    if (codePoints(password) < 6 || password.size() > kMaxPasswordBytes)
        throw ApiError(400, "WEAK_PASSWORD : Password should be at least 6 characters");
    if (findAccount(context.db, "email", email))
        throw ApiError(400, "EMAIL_EXISTS");
    // Each new account costs a password hash and brings a fresh daily allowance: a few an hour per address.
    if (!context.signUpsPerAddress.take(request.remote_addr, api::nowSeconds()))
        throw ApiError(400, "TOO_MANY_ATTEMPTS_TRY_LATER : Too many accounts were created from this network. "
                            "Try again later.");

    Account account{newUid(), email, {}, {}, false, 0};
    {
        const auto pass = context.hashing();
        account.passwordHash = crypto::hashPassword(password);
    }
    {
        Database::Transaction transaction(context.db, "email:" + lower(email));
        if (findAccount(context.db, "email", email))
            throw ApiError(400, "EMAIL_EXISTS");
        context.db.prepare("INSERT INTO accounts (uid, email, password_hash, created_at) VALUES (?, ?, ?, ?)")
            .bind(1, account.uid)
            .bind(2, account.email)
            .bind(3, account.passwordHash)
            .bind(4, api::nowSeconds())
            .run();
        transaction.commit();
    }
    json answer = sessionFields(context, account, "INVALID_LOGIN_CREDENTIALS");
    answer["kind"] = "identitytoolkit#SignupNewUserResponse";
    api::send(response, 200, answer);
}

// The account with this e-mail and password, under the sign-in limits.
Account checkCredentials(ServerContext &context, const std::string &email, const std::string &password,
                         const std::string &address)
{
    const int64_t now = api::nowSeconds();
    // Counted before the password is checked: of a burst of parallel guesses only the first few are tried.
    const auto byAddress = context.signInsPerAddress.take(address, now);
    if (!byAddress)
        throw kTooManyAttempts;
    const auto byAccount = context.signInsPerAccount.take(lower(email), now);
    if (!byAccount) {
        context.signInsPerAddress.giveBack(*byAddress);
        throw kTooManyAttempts;
    }

    const auto account = findAccount(context.db, "email", email);
    bool matches = false;
    if (account && password.size() <= kMaxPasswordBytes) {
        const auto pass = context.hashing();
        matches = crypto::verifyPassword(account->passwordHash, password);
    }
    if (!matches)
        throw ApiError(400, "INVALID_LOGIN_CREDENTIALS");
    if (account->disabled)
        throw ApiError(400, "USER_DISABLED");
    // Only failures count against the address; a success also clears the account's count.
    context.signInsPerAddress.giveBack(*byAddress);
    context.signInsPerAccount.clear(lower(email));
    return *account;
}

} // namespace

std::string verifyCredentials(ServerContext &context, const std::string &email, const std::string &password,
                              const std::string &address, int64_t *validAfter)
{
    const Account account = checkCredentials(context, email, password, address);
    if (validAfter)
        *validAfter = account.validAfter;
    return account.uid;
}

namespace {

void signIn(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    context.checkKey(request);
    const json body = api::parseObject(request);
    const std::string email = stringField(body, "email");
    const std::string password = stringField(body, "password");
    if (email.empty() || !looksLikeEmail(email))
        throw ApiError(400, "INVALID_EMAIL");
    if (password.empty())
        throw ApiError(400, "MISSING_PASSWORD");

    const Account account = checkCredentials(context, email, password, request.remote_addr);
    json answer = sessionFields(context, account, "INVALID_LOGIN_CREDENTIALS");
    answer["kind"] = "identitytoolkit#VerifyPasswordResponse";
    answer["displayName"] = account.displayName;
    answer["registered"] = true;
    api::send(response, 200, answer);
}

void update(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    context.checkKey(request);
    const json body = api::parseObject(request);
    // The same rule as every other endpoint that takes a token, with the identity service's words for it.
    const auto bearer = context.checkToken(stringField(body, "idToken"));
    switch (bearer.status) {
    case ServerContext::TokenStatus::Valid:
        break;
    case ServerContext::TokenStatus::Invalid:
        throw ApiError(400, "INVALID_ID_TOKEN");
    case ServerContext::TokenStatus::NoAccount:
        throw ApiError(400, "USER_NOT_FOUND");
    case ServerContext::TokenStatus::Disabled:
        throw ApiError(400, "USER_DISABLED");
    case ServerContext::TokenStatus::Revoked:
        throw ApiError(400, "TOKEN_EXPIRED");
    }
    auto account = findAccount(context.db, "uid", bearer.uid);
    if (!account)
        throw ApiError(400, "USER_NOT_FOUND");
    const json &returnToken = api::member(body, "returnSecureToken");
    if (!returnToken.is_null() && !returnToken.is_boolean())
        throw ApiError(400, "INVALID_ARGUMENT : returnSecureToken must be true or false.");

    const json &password = api::member(body, "password");
    if (!password.is_null()) {
        if (!password.is_string() || codePoints(password.get<std::string>()) < 6
            || password.get<std::string>().size() > kMaxPasswordBytes)
            throw ApiError(400, "WEAK_PASSWORD : Password should be at least 6 characters");
        std::string hash;
        {
            const auto pass = context.hashing();
            hash = crypto::hashPassword(password.get<std::string>());
        }
        Database::Transaction transaction(context.db, account->uid);
        // The token was checked before the hash: a reset since then has ended this session already.
        const auto current = findAccount(context.db, "uid", account->uid);
        if (!current || current->validAfter != account->validAfter)
            throw ApiError(400, "TOKEN_EXPIRED");
        setPassword(context.db, account->uid, hash);
        transaction.commit();
        account = findAccount(context.db, "uid", account->uid);
        if (!account)
            throw ApiError(400, "USER_NOT_FOUND");
    }
    if (const auto name = body.find("displayName"); name != body.end()) {
        if (!name->is_string() || name->get<std::string>().size() > 256)
            throw ApiError(400, "INVALID_DISPLAY_NAME");
        account->displayName = name->get<std::string>();
        context.db.prepare("UPDATE accounts SET display_name = ? WHERE uid = ?")
            .bind(1, account->displayName)
            .bind(2, account->uid)
            .run();
    }
    json answer{{"kind", "identitytoolkit#SetAccountInfoResponse"},
                {"localId", account->uid},
                {"email", account->email},
                {"displayName", account->displayName}};
    if (returnToken == true)
        answer.update(sessionFields(context, *account, "TOKEN_EXPIRED"));
    api::send(response, 200, answer);
}

void sendOobCode(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    context.checkKey(request);
    const json body = api::parseObject(request);
    if (stringField(body, "requestType") != "PASSWORD_RESET")
        throw ApiError(400, "INVALID_REQ_TYPE : Only PASSWORD_RESET is supported.");
    const std::string email = stringField(body, "email");
    if (email.empty())
        throw ApiError(400, "MISSING_EMAIL");
    if (!looksLikeEmail(email))
        throw ApiError(400, "INVALID_EMAIL");
    const int64_t now = api::nowSeconds();
    if (!context.resetsPerAddress.take(request.remote_addr, now))
        throw ApiError(400, "TOO_MANY_ATTEMPTS_TRY_LATER : Too many password-reset requests. Try again later.");

    // The answer is the same whether or not the address has an account, and whether or not this account
    // has had its few mails this hour: past them, nothing more lands in its owner's inbox.
    if (const auto account = findAccount(context.db, "email", email);
        account && !account->disabled && context.resetsPerAccount.take(account->uid, now)) {
        const std::string code = crypto::randomToken(32);
        context.db.prepare("INSERT INTO reset_codes (hash, uid, expires_at) VALUES (?, ?, ?)")
            .bind(1, crypto::sha256Hex(code))
            .bind(2, account->uid)
            .bind(3, now + kResetLifetime)
            .run();
        const std::string link = context.config.publicURL + "/reset?code=" + code;
        if (!context.mailer.send(account->email, "Reset your Scrivlo password",
                                 "Someone asked to reset the password of your Scrivlo account.\r\n\r\n"
                                 "To choose a new password, open this link within an hour:\r\n"
                                     + link + "\r\n\r\nIf it wasn't you, ignore this mail: nothing changes."))
            std::fprintf(stderr, "scrivlo-server: could not send or store a password-reset mail\n");
    }
    api::send(response, 200, {{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", email}});
}

// Ends the session of one refresh token, as signing out on a computer does; other sessions stay. The answer is
// the same whether or not the token was still good, so that signing out twice is no error.
void signOut(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    context.checkKey(request);
    const json body = api::parseObject(request);
    const std::string token = stringField(body, "refreshToken");
    if (token.empty())
        throw ApiError(400, "MISSING_REFRESH_TOKEN");
    context.db.prepare("DELETE FROM refresh_tokens WHERE hash = ?").bind(1, crypto::sha256Hex(token)).run();
    api::send(response, 200, {{"kind", "scrivlo#SignOutResponse"}});
}

void refreshToken(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    context.checkKey(request);
    std::string grantType = request.get_param_value("grant_type");
    std::string token = request.get_param_value("refresh_token");
    if (request.get_header_value("Content-Type").rfind("application/json", 0) == 0) {
        const json body = api::parseObject(request);
        grantType = stringField(body, "grant_type");
        token = stringField(body, "refresh_token");
    }
    if (grantType != "refresh_token")
        throw ApiError(400, "INVALID_GRANT_TYPE");
    if (token.empty())
        throw ApiError(400, "MISSING_REFRESH_TOKEN");

    // A refresh token stays good until its session ends (sign-out, a new password, the account deleted) or it
    // lies unused for its lifetime; it is not spent by use. An answer lost on its way back then costs nothing,
    // and two refreshes of one session at the same moment both succeed with the same token.
    const std::string hash = crypto::sha256Hex(token);
    std::string uid;
    int64_t expiresAt = 0;
    {
        // Finished before anything is written: a read left open on this connection would pin an old snapshot.
        auto owner = context.db.prepare("SELECT uid, expires_at FROM refresh_tokens WHERE hash = ?");
        owner.bind(1, hash);
        if (!owner.step())
            throw ApiError(400, "INVALID_REFRESH_TOKEN");
        uid = owner.text(0);
        expiresAt = owner.integer(1);
    }
    const int64_t now = api::nowSeconds();
    if (expiresAt <= now) {
        context.db.prepare("DELETE FROM refresh_tokens WHERE hash = ?").bind(1, hash).run();
        throw ApiError(400, "TOKEN_EXPIRED");
    }
    const auto account = findAccount(context.db, "uid", uid);
    if (!account)
        throw ApiError(400, "USER_NOT_FOUND");
    if (account->disabled)
        throw ApiError(400, "USER_DISABLED");
    {
        // Still there after the account was read: a new password revokes the tokens in the transaction that
        // moves tokens_valid_after, so the identity token below cannot outlive a reset that came in between.
        auto still = context.db.prepare("SELECT 1 FROM refresh_tokens WHERE hash = ?");
        still.bind(1, hash);
        if (!still.step())
            throw ApiError(400, "INVALID_REFRESH_TOKEN");
    }
    // The lifetime counts from the last use, renewed at most once a day so that refreshing stays a read.
    if (expiresAt < now + kRefreshLifetime - 24 * 3600)
        context.db.prepare("UPDATE refresh_tokens SET expires_at = ? WHERE hash = ?")
            .bind(1, now + kRefreshLifetime)
            .bind(2, hash)
            .run();
    const std::string &next = token;

    const std::string idToken = context.issueToken(uid, account->email, account->validAfter);
    api::send(response, 200,
              {{"access_token", idToken},
               {"expires_in", std::to_string(TokenSigner::lifetime)},
               {"token_type", "Bearer"},
               {"refresh_token", next},
               {"id_token", idToken},
               {"user_id", uid},
               {"project_id", context.config.projectId}});
}

} // namespace

std::string escapeHtml(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void sendPage(httplib::Response &response, int status, const std::string &title, const std::string &content)
{
    response.status = status;
    // Never inside another site's frame, and no reset code leaks through a Referer.
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
    response.set_content("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                         "content=\"width=device-width\"><title>"
                             + escapeHtml(title)
                             + "</title><style>body{font:16px system-ui,sans-serif;max-width:26em;margin:4em auto;"
                               "padding:0 1em}input,button{font:inherit;padding:.5em;width:100%;box-sizing:border-box;"
                               "margin:.3em 0}</style></head><body><h1>"
                             + escapeHtml(title) + "</h1>" + content + "</body></html>",
                         "text/html; charset=UTF-8");
}

bool sameOrigin(const ServerContext &context, const httplib::Request &request)
{
    const std::string site = request.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none")
        return false;
    const std::string origin = request.get_header_value("Origin");
    if (origin.empty())
        return true; // not a browser, or one too old to say: nothing to go by
    const std::string &base = context.config.publicURL;
    const size_t scheme = base.find("://");
    const size_t path = scheme == std::string::npos ? scheme : base.find('/', scheme + 3);
    if (origin == base.substr(0, path))
        return true;
    const size_t originScheme = origin.find("://");
    return originScheme != std::string::npos && request.has_header("Host")
        && origin.substr(originScheme + 3) == request.get_header_value("Host");
}

namespace {

std::optional<std::string> validResetCode(Database &db, const std::string &code)
{
    if (code.empty() || code.size() > 200)
        return std::nullopt;
    auto query = db.prepare("SELECT uid FROM reset_codes WHERE hash = ? AND expires_at > ?");
    query.bind(1, crypto::sha256Hex(code)).bind(2, api::nowSeconds());
    if (!query.step())
        return std::nullopt;
    return query.text(0);
}

const std::string kExpiredLink = "<p>This link has expired or was already used. Ask Scrivlo for a new one.</p>";

void resetForm(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    const std::string code = request.get_param_value("code");
    if (!validResetCode(context.db, code))
        return sendPage(response, 400, "Reset your password", kExpiredLink);
    sendPage(response, 200, "Reset your password",
             "<form method=\"post\" action=\"/reset\"><input type=\"hidden\" name=\"code\" value=\"" + escapeHtml(code)
                 + "\"><label for=\"p\">New password (at least 6 characters)</label><input id=\"p\" "
                   "type=\"password\" name=\"password\" minlength=\"6\" required autocomplete=\"new-password\">"
                   "<button type=\"submit\">Set password</button></form>");
}

void resetSubmit(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    if (!sameOrigin(context, request))
        return sendPage(response, 403, "Reset your password", "<p>This form must be sent from its own page.</p>");
    const std::string code = request.get_param_value("code");
    const std::string password = request.get_param_value("password");
    // The code first: nobody without one gets a password hashed.
    if (!validResetCode(context.db, code))
        return sendPage(response, 400, "Reset your password", kExpiredLink);
    if (codePoints(password) < 6 || password.size() > kMaxPasswordBytes)
        return sendPage(response, 400, "Reset your password",
                        "<p>Use a password with at least 6 characters.</p><p><a href=\"/reset?code=" + escapeHtml(code)
                            + "\">Try again</a></p>");
    std::string hash;
    {
        const auto pass = context.hashing();
        hash = crypto::hashPassword(password);
    }

    const auto uid = validResetCode(context.db, code);
    if (!uid)
        return sendPage(response, 400, "Reset your password", kExpiredLink);
    Database::Transaction transaction(context.db, *uid);
    // The code is spent by the statement that finds it: of two submissions only one changes the password.
    std::string owner;
    {
        auto spent = context.db.prepare("DELETE FROM reset_codes WHERE hash = ? AND expires_at > ? RETURNING uid");
        spent.bind(1, crypto::sha256Hex(code)).bind(2, api::nowSeconds());
        if (spent.step())
            owner = spent.text(0);
    }
    if (owner != *uid)
        return sendPage(response, 400, "Reset your password", kExpiredLink);
    setPassword(context.db, *uid, hash);
    transaction.commit();
    context.signInsPerAccount.clear(lower(findAccount(context.db, "uid", *uid).value_or(Account{}).email));
    sendPage(response, 200, "Password changed",
             "<p>Your password has been changed. Sign in to Scrivlo with the new one.</p>");
}

} // namespace

void addIdentityRoutes(Router &router, ServerContext &context)
{
    const auto bind = [&context](void (*handler)(ServerContext &, const httplib::Request &, httplib::Response &)) {
        return [&context, handler](const httplib::Request &request, httplib::Response &response) {
            handler(context, request, response);
        };
    };
    router.add("POST", "/identitytoolkit/v1/accounts:signUp", bind(&signUp));
    router.add("POST", "/identitytoolkit/v1/accounts:signInWithPassword", bind(&signIn));
    router.add("POST", "/identitytoolkit/v1/accounts:update", bind(&update));
    router.add("POST", "/identitytoolkit/v1/accounts:sendOobCode", bind(&sendOobCode));
    router.add("POST", "/identitytoolkit/v1/accounts:signOut", bind(&signOut));
    router.add("POST", "/securetoken/v1/token", bind(&refreshToken));
    router.add("GET", "/reset", bind(&resetForm));
    router.add("POST", "/reset", bind(&resetSubmit));
}
