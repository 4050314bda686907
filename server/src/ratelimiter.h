#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

// Counts failures per key in a sliding window; a key with `limit` failures inside the window is refused.
class RateLimiter
{
public:
    RateLimiter(size_t limit, int64_t windowSeconds);

    [[nodiscard]] bool allowed(const std::string &key, int64_t now);
    void fail(const std::string &key, int64_t now);
    void clear(const std::string &key);

private:
    void prune(std::deque<int64_t> &times, int64_t now) const;

    size_t m_limit;
    int64_t m_window;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<int64_t>> m_failures;
};
