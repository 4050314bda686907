// Identity tokens: any text as a token, and any text as the claims of a correctly signed token, so that
// what lies behind the signature check is reached too.
#include "crypto.h"
#include "tokens.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const TokenSigner signer("fuzzing-key", "fuzz-project");
    (void)signer.verify(text, 1700000000);

    const size_t bar = text.find('|');
    const std::string header = bar == std::string::npos ? std::string(R"({"alg":"HS256"})") : text.substr(0, bar);
    const std::string claims = bar == std::string::npos ? text : text.substr(bar + 1);
    const std::string input = crypto::base64url(header) + '.' + crypto::base64url(claims);
    (void)signer.verify(input + '.' + crypto::base64url(crypto::hmacSha256("fuzzing-key", input)), 1700000000);
    return 0;
}
