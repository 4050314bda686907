#pragma once

#include <httplib.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Who a request comes from, for the limits kept per client address: the peer itself, or, when the peer is
// one of the reverse proxies the operator trusts, the nearest address in X-Forwarded-For that is not
// one of them. Anyone else's X-Forwarded-For is ignored, so that no client can choose its own address.
class TrustedProxies
{
public:
    explicit TrustedProxies(const std::vector<std::string> &addresses);

    // The canonical text of an IPv4 or IPv6 address (IPv4-mapped IPv6 as IPv4); nothing for other text.
    static std::optional<std::string> normalize(std::string_view text);

    [[nodiscard]] bool empty() const { return m_addresses.empty(); }
    [[nodiscard]] bool contains(const std::string &address) const;
    [[nodiscard]] std::string clientOf(const std::string &peer, const httplib::Request &request) const;

private:
    std::set<std::string> m_addresses;
};
