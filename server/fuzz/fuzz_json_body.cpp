// Request bodies as every handler reads them: depth-limited parsing, members read whatever their type.
#include "api.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const json body = api::parseJson(text);
    if (body.is_discarded())
        return 0;
    for (const char *key : {"email", "password", "idToken", "returnSecureToken", "writes", "events", "text"}) {
        const json &value = api::member(body, key);
        (void)api::member(value, "fieldPaths");
        (void)api::member(api::member(value, "message"), "content");
    }
    (void)body.dump(-1, ' ', false, json::error_handler_t::replace);
    return 0;
}
