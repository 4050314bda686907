#pragma once

#include "database.h"
#include "mailer.h"
#include "ratelimiter.h"
#include "serverconfig.h"
#include "tokens.h"

#include <httplib.h>

// What every handler shares: settings, storage, token signing and the sign-in limits.
struct ServerContext
{
    explicit ServerContext(const ServerConfig &config);

    const ServerConfig &config;
    std::unique_ptr<Database> store;
    Database &db;
    TokenSigner signer;
    RateLimiter accountFailures{10, 15 * 60}; // failed sign-ins per account
    RateLimiter addressFailures{100, 15 * 60}; // failed sign-ins per client address
    Mailer mailer;

    // The uid of the bearer of a valid identity token whose account still exists and is enabled, and was
    // issued after the last password change; otherwise a 401.
    std::string authenticate(const httplib::Request &request);
    // The web API key check every identity call makes.
    void checkKey(const httplib::Request &request) const;
};
