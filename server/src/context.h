#pragma once

#include "attemptcounter.h"
#include "database.h"
#include "gate.h"
#include "mailer.h"
#include "metrics.h"
#include "serverconfig.h"
#include "tokens.h"

#include <httplib.h>

// What every handler shares: settings, storage, token signing and the limits against abuse.
struct ServerContext
{
    explicit ServerContext(const ServerConfig &config);

    const ServerConfig &config;
    std::unique_ptr<Database> store;
    Database &db;
    TokenSigner signer;
    AttemptCounter signInsPerAccount; // sign-ins per account: 10 in 15 minutes, a success starts afresh
    AttemptCounter signInsPerAddress; // failed sign-ins per client address: 100 in 15 minutes
    AttemptCounter signUpsPerAddress; // new accounts per client address and hour (--signups-per-hour)
    AttemptCounter resetsPerAddress; // password-reset mails asked for per client address: 10 an hour
    AttemptCounter resetsPerAccount; // password-reset mails sent to one account: 3 an hour
    Gate passwordHashes; // each hash takes 64 MiB and most of a core for a moment
    Mailer mailer;
    Metrics metrics; // switched on by --metrics

    enum class TokenStatus {
        Valid,
        Invalid, // malformed, forged or expired
        NoAccount,
        Disabled,
        Revoked, // issued before the account's last password reset
    };
    struct Bearer
    {
        TokenStatus status = TokenStatus::Invalid;
        std::string uid;
        int64_t validAfter = 0; // the account's tokens_valid_after
    };
    // The one validity rule for identity tokens, which every endpoint that takes one applies.
    [[nodiscard]] Bearer checkToken(const std::string &token);
    // The uid of the bearer of a valid identity token (checkToken); otherwise a 401.
    std::string authenticate(const httplib::Request &request);
    // An identity token that the account's current tokens_valid_after lets through.
    [[nodiscard]] std::string issueToken(const std::string &uid, const std::string &email, int64_t validAfter) const;
    // The web API key check every identity call makes.
    void checkKey(const httplib::Request &request) const;
    // A place among the password hashes running at once, or a 503 when too many wait already.
    Gate::Pass hashing();
};
