#include "tokens.h"

#include "crypto.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

TokenSigner::TokenSigner(std::string key, std::string projectId)
    : m_key(std::move(key))
    , m_projectId(std::move(projectId))
{ }

std::string TokenSigner::issue(const std::string &uid, const std::string &email, int64_t now) const
{
    const json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const json payload{{"iss", "scrivlo-server/" + m_projectId},
                       {"aud", m_projectId},
                       {"sub", uid},
                       {"user_id", uid},
                       {"email", email},
                       {"iat", now},
                       {"exp", now + lifetime}};
    const std::string signingInput = crypto::base64url(header.dump()) + '.' + crypto::base64url(payload.dump());
    return signingInput + '.' + crypto::base64url(crypto::hmacSha256(m_key, signingInput));
}

std::optional<TokenSigner::Claims> TokenSigner::verify(const std::string &token, int64_t now) const
{
    if (token.size() > 4096)
        return std::nullopt;
    const size_t first = token.find('.');
    const size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return std::nullopt;

    const std::string_view signingInput(token.data(), second);
    std::string signature;
    if (!crypto::fromBase64url(std::string_view(token).substr(second + 1), signature)
        || !crypto::equalConstantTime(signature, crypto::hmacSha256(m_key, signingInput)))
        return std::nullopt;

    std::string headerText, payloadText;
    if (!crypto::fromBase64url(std::string_view(token).substr(0, first), headerText)
        || !crypto::fromBase64url(std::string_view(token).substr(first + 1, second - first - 1), payloadText))
        return std::nullopt;
    const json header = json::parse(headerText, nullptr, false);
    const json payload = json::parse(payloadText, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256" || !payload.is_object())
        return std::nullopt;
    if (payload.value("aud", "") != m_projectId || !payload.contains("sub") || !payload["sub"].is_string()
        || !payload.contains("exp") || !payload["exp"].is_number_integer() || !payload.contains("iat")
        || !payload["iat"].is_number_integer())
        return std::nullopt;
    Claims claims{payload["sub"].get<std::string>(), payload["iat"].get<int64_t>(), payload["exp"].get<int64_t>()};
    if (claims.expiresAt <= now || claims.uid.empty())
        return std::nullopt;
    return claims;
}
