#include "tokens.h"

#include "crypto.h"

#include "api.h"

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
    const json header = api::parseJson(headerText);
    const json payload = api::parseJson(payloadText);
    if (api::member(header, "alg") != "HS256" || api::member(payload, "aud") != m_projectId
        || !api::member(payload, "sub").is_string() || !api::member(payload, "exp").is_number_integer()
        || !api::member(payload, "iat").is_number_integer())
        return std::nullopt;
    Claims claims{payload["sub"].get<std::string>(), payload["iat"].get<int64_t>(), payload["exp"].get<int64_t>()};
    if (claims.expiresAt <= now || claims.uid.empty())
        return std::nullopt;
    return claims;
}
