#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Identity tokens: HS256-signed JWTs naming the account as their subject, valid for one hour.
class TokenSigner
{
public:
    static constexpr int64_t lifetime = 3600;

    struct Claims
    {
        std::string uid;
        int64_t issuedAt = 0;
        int64_t expiresAt = 0;
    };

    TokenSigner(std::string key, std::string projectId);

    [[nodiscard]] std::string issue(const std::string &uid, const std::string &email, int64_t now) const;
    // The claims of a well-formed token with a valid signature that has not expired at `now`.
    [[nodiscard]] std::optional<Claims> verify(const std::string &token, int64_t now) const;

private:
    std::string m_key;
    std::string m_projectId;
};
