#pragma once

#include <string>
#include <string_view>

// The few primitives the server needs, from libsodium (random bytes, Argon2id) and OpenSSL (SHA-256, HMAC).
namespace crypto {

// Must run once before anything else here; false when libsodium cannot start.
bool init();

std::string randomBytes(size_t count);
std::string randomToken(size_t bytes = 32); // base64url, no padding

std::string base64url(std::string_view data);
bool fromBase64url(std::string_view text, std::string &out);

std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
bool equalConstantTime(std::string_view a, std::string_view b);

// Argon2id password hashes in libsodium's self-describing string form.
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string &hash, std::string_view password);

} // namespace crypto
