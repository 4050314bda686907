#include "app/services.h"

Services::Services()
    : settings(keychain)
    , auth(settings, keychain)
    , database(auth)
    , cloudUsage(auth, database)
    , prompts(auth, database)
    , analytics(settings, auth)
    , ai(settings, keychain, auth, usage)
    , updates(settings)
    , accounts({auth, prompts, usage, analytics, settings})
{
    auth.setDatabase(&database);
    usage.setBackend(&cloudUsage);
}
