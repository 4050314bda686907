#include "ratelimiter.h"

RateLimiter::RateLimiter(size_t limit, int64_t windowSeconds)
    : m_limit(limit)
    , m_window(windowSeconds)
{ }

void RateLimiter::prune(std::deque<int64_t> &times, int64_t now) const
{
    while (!times.empty() && times.front() <= now - m_window)
        times.pop_front();
}

bool RateLimiter::allowed(const std::string &key, int64_t now)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(key);
    if (found == m_failures.end())
        return true;
    prune(found->second, now);
    if (found->second.empty()) {
        m_failures.erase(found);
        return true;
    }
    return found->second.size() < m_limit;
}

void RateLimiter::fail(const std::string &key, int64_t now)
{
    std::lock_guard lock(m_mutex);
    auto &times = m_failures[key];
    prune(times, now);
    times.push_back(now);
}

void RateLimiter::clear(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    m_failures.erase(key);
}
