#include "app/services.h"

Services::Services()
    : settings(keychain)
    , ai(settings, keychain, auth, usage)
{
}
