// Document fields as writes bring them: checked and normalised, then used as increments of each other.
#include "api.h"
#include "values.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    json fields = api::parseJson(std::string_view(reinterpret_cast<const char *>(data), size));
    if (fields.is_discarded() || !values::normalizeFields(fields).empty())
        return 0;
    json total = json::object();
    for (const auto &[name, value] : fields.items()) {
        std::string error;
        values::addIncrement(total, value, error);
    }
    (void)fields.dump(); // what the store writes must serialise
    return 0;
}
