#include "app/services.h"

Services::Services()
    : keychain({}, std::nullopt, &secretLocks)
    , settings(keychain)
    , auth(state, keychain)
    , database(auth)
    , cloudUsage(auth, database)
    , prompts(auth, database)
    , analytics(settings, state, auth)
    , ai(settings, keychain, auth, usage)
    , updates(settings)
    , accounts({auth, prompts, usage, analytics, settings})
{
    auth.setDatabase(&database);
    usage.setBackend(&cloudUsage);
}
