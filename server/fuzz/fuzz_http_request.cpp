// The HTTP front's request reader: any bytes, fed in two pieces (split where the first byte says) and read
// as a pipeline of requests, end in requests or refusals, never in a crash or a body past the limit.
#include "httpparser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = 1 + data[0] % (size);
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    HttpParser parser({4096, 4096});
    std::string input;
    for (const std::string &piece : {bytes.substr(0, std::min(split, bytes.size())), bytes.substr(std::min(split, bytes.size()))}) {
        input += piece;
        while (true) {
            const auto result = parser.parse(input);
            if (result == HttpParser::Result::Done) {
                if (parser.request().body.size() > 4096)
                    std::abort();
                parser.reset();
                continue;
            }
            if (result == HttpParser::Result::Failed && (parser.errorStatus() < 400 || parser.errorStatus() > 505))
                std::abort();
            break;
        }
        if (parser.errorStatus() != 0)
            break;
    }
    return 0;
}
