#include "trustedproxies.h"

#include <arpa/inet.h>
#include <cstring>

TrustedProxies::TrustedProxies(const std::vector<std::string> &addresses)
{
    for (const std::string &address : addresses)
        if (const auto canonical = normalize(address))
            m_addresses.insert(*canonical);
}

std::optional<std::string> TrustedProxies::normalize(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return std::nullopt;
    const std::string address(text);
    char out[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return inet_ntop(AF_INET, &v4, out, sizeof out) ? std::optional<std::string>(out) : std::nullopt;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, v6.s6_addr + 12, 4);
        return inet_ntop(AF_INET, &v4, out, sizeof out) ? std::optional<std::string>(out) : std::nullopt;
    }
    return inet_ntop(AF_INET6, &v6, out, sizeof out) ? std::optional<std::string>(out) : std::nullopt;
}

bool TrustedProxies::contains(const std::string &address) const
{
    return m_addresses.count(address) > 0;
}

std::string TrustedProxies::clientOf(const std::string &peer, const httplib::Request &request) const
{
    if (!contains(peer))
        return peer;
    // Proxies append the address they were reached from: walk back from the nearest hop, past every proxy
    // we trust, to the first address that only a client could have supplied.
    std::vector<std::string_view> hops;
    std::vector<std::string> values;
    for (size_t i = 0, count = request.get_header_value_count("X-Forwarded-For"); i < count; ++i)
        values.push_back(request.get_header_value("X-Forwarded-For", i));
    for (const std::string &value : values) {
        size_t start = 0;
        while (start <= value.size()) {
            const size_t comma = std::min(value.find(',', start), value.size());
            hops.push_back(std::string_view(value).substr(start, comma - start));
            start = comma + 1;
        }
    }
    std::string client = peer;
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        const auto address = normalize(*hop);
        if (!address)
            break; // not an address: what lies beyond it cannot be told apart from a client's invention
        client = *address;
        if (!contains(client))
            break;
    }
    return client;
}
