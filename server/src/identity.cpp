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
};

std::optional<Account> findAccount(Database &db, const char *column, const std::string &value)
{
    // E-mail addresses match without regard to case; the unique index is on lower(email).
    const std::string where = std::string(column) == "email" ? "lower(email) = lower(?)" : "uid = ?";
    auto query = db.prepare("SELECT uid, email, password_hash, display_name, disabled FROM accounts WHERE " + where);
    query.bind(1, value);
    if (!query.step())
        return std::nullopt;
    return Account{query.text(0), query.text(1), query.text(2), query.text(3), query.integer(4) != 0};
}

std::string stringField(const json &body, const char *key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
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

json sessionFields(ServerContext &context, const Account &account)
{
    return {{"localId", account.uid},
            {"email", account.email},
            {"idToken", context.signer.issue(account.uid, account.email, api::nowSeconds())},
            {"refreshToken", issueRefreshToken(context.db, account.uid)},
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

    Account account{newUid(), email, crypto::hashPassword(password), {}, false};
    {
        Database::Transaction transaction(context.db);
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
    json answer = sessionFields(context, account);
    answer["kind"] = "identitytoolkit#SignupNewUserResponse";
    api::send(response, 200, answer);
}

} // namespace

std::string verifyCredentials(ServerContext &context, const std::string &email, const std::string &password,
                              const std::string &address)
{
    const int64_t now = api::nowSeconds();
    std::string accountKey = "account:" + email;
    for (char &c : accountKey)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string addressKey = "address:" + address;
    if (!context.accountFailures.allowed(accountKey, now) || !context.addressFailures.allowed(addressKey, now))
        throw ApiError(400,
                       "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled "
                       "due to many failed login attempts. Try again later.");

    const auto account = findAccount(context.db, "email", email);
    if (!account || password.size() > kMaxPasswordBytes || !crypto::verifyPassword(account->passwordHash, password)) {
        context.accountFailures.fail(accountKey, now);
        context.addressFailures.fail(addressKey, now);
        throw ApiError(400, "INVALID_LOGIN_CREDENTIALS");
    }
    if (account->disabled)
        throw ApiError(400, "USER_DISABLED");
    context.accountFailures.clear(accountKey);
    return account->uid;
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

    const auto uid = verifyCredentials(context, email, password, request.remote_addr);
    const auto account = findAccount(context.db, "uid", uid);
    if (!account)
        throw ApiError(400, "INVALID_LOGIN_CREDENTIALS");
    json answer = sessionFields(context, *account);
    answer["kind"] = "identitytoolkit#VerifyPasswordResponse";
    answer["displayName"] = account->displayName;
    answer["registered"] = true;
    api::send(response, 200, answer);
}

void update(ServerContext &context, const httplib::Request &request, httplib::Response &response)
{
    context.checkKey(request);
    const json body = api::parseObject(request);
    const auto claims = context.signer.verify(stringField(body, "idToken"), api::nowSeconds());
    if (!claims)
        throw ApiError(400, "INVALID_ID_TOKEN");
    auto account = findAccount(context.db, "uid", claims->uid);
    if (!account)
        throw ApiError(400, "USER_NOT_FOUND");
    if (account->disabled)
        throw ApiError(400, "USER_DISABLED");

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
    if (api::member(body, "returnSecureToken") == true)
        answer.update(sessionFields(context, *account));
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

    // The answer is the same whether or not the address has an account.
    if (const auto account = findAccount(context.db, "email", email); account && !account->disabled) {
        const std::string code = crypto::randomToken(32);
        context.db.prepare("INSERT INTO reset_codes (hash, uid, expires_at) VALUES (?, ?, ?)")
            .bind(1, crypto::sha256Hex(code))
            .bind(2, account->uid)
            .bind(3, api::nowSeconds() + kResetLifetime)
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

    // Rotation: the presented token is spent in the same transaction that issues its successor, so two
    // uses of one token never both succeed.
    Database::Transaction transaction(context.db);
    auto stored = context.db.prepare("SELECT uid, expires_at FROM refresh_tokens WHERE hash = ?");
    stored.bind(1, crypto::sha256Hex(token));
    if (!stored.step())
        throw ApiError(400, "INVALID_REFRESH_TOKEN");
    const std::string uid = stored.text(0);
    const int64_t expiresAt = stored.integer(1);
    context.db.prepare("DELETE FROM refresh_tokens WHERE hash = ?").bind(1, crypto::sha256Hex(token)).run();
    if (expiresAt <= api::nowSeconds()) {
        transaction.commit();
        throw ApiError(400, "TOKEN_EXPIRED");
    }
    const auto account = findAccount(context.db, "uid", uid);
    if (!account)
        throw ApiError(400, "USER_NOT_FOUND");
    if (account->disabled)
        throw ApiError(400, "USER_DISABLED");
    const std::string next = issueRefreshToken(context.db, uid);
    transaction.commit();

    const std::string idToken = context.signer.issue(uid, account->email, api::nowSeconds());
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
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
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
    const std::string code = request.get_param_value("code");
    const std::string password = request.get_param_value("password");
    if (codePoints(password) < 6 || password.size() > kMaxPasswordBytes)
        return sendPage(response, 400, "Reset your password",
                        "<p>Use a password with at least 6 characters.</p><p><a href=\"/reset?code=" + escapeHtml(code)
                            + "\">Try again</a></p>");
    const std::string hash = crypto::hashPassword(password);

    Database::Transaction transaction(context.db);
    const auto uid = validResetCode(context.db, code);
    if (!uid)
        return sendPage(response, 400, "Reset your password", kExpiredLink);
    // A new password ends every session: tokens issued before now stop working.
    context.db.prepare("UPDATE accounts SET password_hash = ?, tokens_valid_after = ? WHERE uid = ?")
        .bind(1, hash)
        .bind(2, api::nowSeconds())
        .bind(3, *uid)
        .run();
    context.db.prepare("DELETE FROM refresh_tokens WHERE uid = ?").bind(1, *uid).run();
    context.db.prepare("DELETE FROM reset_codes WHERE uid = ?").bind(1, *uid).run();
    transaction.commit();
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
    router.add("POST", "/securetoken/v1/token", bind(&refreshToken));
    router.add("GET", "/reset", bind(&resetForm));
    router.add("POST", "/reset", bind(&resetSubmit));
}
