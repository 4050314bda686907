#pragma once

#include "cloud/accountmanager.h"
#include "cloud/analytics.h"
#include "cloud/authservice.h"
#include "cloud/cloudusage.h"
#include "cloud/firestore.h"
#include "cloud/keychain.h"
#include "cloud/promptstore.h"
#include "core/aiservice.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/updatechecker.h"
#include "core/usageservice.h"
#include "platform/linux/secretservicelocks.h"

// The application's single shared objects, created once here and handed to whoever needs them; the
// desktop agent and the command line both run on the same set.
class Services
{
public:
    Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    SecretServiceLocks secretLocks;
    Keychain keychain;
    AppSettings settings;
    AppState state;
    AuthService auth;
    Firestore database;
    CloudUsage cloudUsage;
    UsageService usage;
    PromptStore prompts;
    Analytics analytics;
    AIService ai;
    UpdateChecker updates;
    AccountManager accounts;
};
