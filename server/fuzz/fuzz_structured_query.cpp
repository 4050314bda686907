// runQuery bodies: parsed into a query, or refused with an ApiError, and matched against the body's own
// "fields" as if they were a document.
#include "api.h"
#include "structuredquery.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const json body = api::parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
    try {
        const StructuredQuery query = StructuredQuery::parse(body);
        (void)query.matches(api::member(body, "fields"));
    } catch (const ApiError &) {
    }
    return 0;
}
