#include "context.h"

#include "api.h"
#include "crypto.h"

#include <algorithm>
#include <thread>

ServerContext::ServerContext(const ServerConfig &settings)
    : config(settings)
    , store(Database::open(settings.databaseURL.empty() ? settings.dataDir + "/scrivlo.db" : settings.databaseURL))
    , db(*store)
    , signer(settings.signingKey, settings.projectId)
    , signInsPerAccount(db, "signin-account", 10, 15 * 60)
    , signInsPerAddress(db, "signin-address", 100, 15 * 60)
    , signUpsPerAddress(db, "signup-address", settings.signupsPerHour, 3600)
    , resetsPerAddress(db, "reset-address", 10, 3600)
    , resetsPerAccount(db, "reset-account", 3, 3600)
    , passwordHashes(std::max(2u, std::thread::hardware_concurrency()), 64, std::chrono::seconds(10))
    , mailer(settings.dataDir + "/outbox",
             {settings.smtpURL, settings.mailFrom, settings.smtpUser, settings.smtpPassword})
{ }

ServerContext::Bearer ServerContext::checkToken(const std::string &token)
{
    Bearer bearer;
    const auto claims = signer.verify(token, api::nowSeconds());
    if (!claims)
        return bearer;
    bearer.uid = claims->uid;
    auto account = db.prepare("SELECT disabled, tokens_valid_after FROM accounts WHERE uid = ?");
    account.bind(1, claims->uid);
    if (!account.step())
        bearer.status = TokenStatus::NoAccount;
    else if (account.integer(0) != 0)
        bearer.status = TokenStatus::Disabled;
    else if (claims->issuedAt <= account.integer(1))
        bearer.status = TokenStatus::Revoked;
    else
        bearer.status = TokenStatus::Valid;
    if (bearer.status != TokenStatus::NoAccount)
        bearer.validAfter = account.integer(1);
    return bearer;
}

std::string ServerContext::authenticate(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    const ApiError refused(401,
                           "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                           "login cookie or other valid authentication credential.");
    if (header.rfind(prefix, 0) != 0)
        throw refused;
    const Bearer bearer = checkToken(header.substr(prefix.size()));
    if (bearer.status != TokenStatus::Valid)
        throw refused;
    return bearer.uid;
}

std::string ServerContext::issueToken(const std::string &uid, const std::string &email, int64_t validAfter) const
{
    // Tokens issued in the second of a reset but before it must fail, those issued after it must pass: a
    // token issued now says it was issued at least a second after the reset.
    return signer.issue(uid, email, std::max(api::nowSeconds(), validAfter + 1));
}

void ServerContext::checkKey(const httplib::Request &request) const
{
    if (!crypto::equalConstantTime(request.get_param_value("key"), config.webAPIKey))
        throw ApiError(400, "API key not valid. Please pass a valid API key.");
}

Gate::Pass ServerContext::hashing()
{
    auto pass = passwordHashes.enter();
    if (!pass)
        throw ApiError(503, "The server is busy. Please try again in a moment.");
    return std::move(*pass);
}
