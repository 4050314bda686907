#pragma once

#include "cloud/authservice.h"
#include "cloud/keychain.h"
#include "core/aiservice.h"
#include "core/appsettings.h"
#include "core/usageservice.h"

// The application's single shared objects, created once here and handed to whoever needs them; the
// desktop agent and the command line both run on the same set.
class Services
{
public:
    Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    Keychain keychain;
    AppSettings settings;
    AuthService auth;
    UsageService usage;
    AIService ai;
};
