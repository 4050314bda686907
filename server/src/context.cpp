#include "context.h"

#include "api.h"
#include "crypto.h"

ServerContext::ServerContext(const ServerConfig &settings)
    : config(settings)
    , store(Database::open(settings.databaseURL.empty() ? settings.dataDir + "/scrivlo.db" : settings.databaseURL))
    , db(*store)
    , signer(settings.signingKey, settings.projectId)
    , mailer(settings.dataDir + "/outbox",
             {settings.smtpURL, settings.mailFrom, settings.smtpUser, settings.smtpPassword})
{ }

std::string ServerContext::authenticate(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    const ApiError refused(401,
                           "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                           "login cookie or other valid authentication credential.");
    if (header.rfind(prefix, 0) != 0)
        throw refused;
    const auto claims = signer.verify(header.substr(prefix.size()), api::nowSeconds());
    if (!claims)
        throw refused;
    auto account = db.prepare("SELECT disabled, tokens_valid_after FROM accounts WHERE uid = ?");
    account.bind(1, claims->uid);
    if (!account.step() || account.integer(0) != 0 || claims->issuedAt < account.integer(1))
        throw refused;
    return claims->uid;
}

void ServerContext::checkKey(const httplib::Request &request) const
{
    if (!crypto::equalConstantTime(request.get_param_value("key"), config.webAPIKey))
        throw ApiError(400, "API key not valid. Please pass a valid API key.");
}
