#pragma once

#include "database.h"

#include <optional>
#include <string>

// Counts attempts per key (a client address, an e-mail address) in fixed windows, kept in the database so
// that every server sharing it counts together and a restart forgets nothing. An attempt is counted before
// what it guards is tried, so that a burst of parallel attempts cannot all slip in before the first counts.
class AttemptCounter
{
public:
    AttemptCounter(Database &db, std::string name, int64_t limit, int64_t windowSeconds);

    struct Attempt
    {
        std::string key;
        int64_t slot = 0;
    };

    // Counts one attempt for `key`; nothing when the key has used up the window's limit.
    [[nodiscard]] std::optional<Attempt> take(const std::string &key, int64_t now);
    // An attempt that turned out well need not count.
    void giveBack(const Attempt &attempt);
    // Forgets every count of `key`.
    void clear(const std::string &key);

private:
    Database &m_db;
    std::string m_name;
    int64_t m_limit;
    int64_t m_window;
};
