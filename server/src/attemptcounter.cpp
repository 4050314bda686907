#include "attemptcounter.h"

#include "crypto.h"

AttemptCounter::AttemptCounter(Database &db, std::string name, int64_t limit, int64_t windowSeconds)
    : m_db(db)
    , m_name(std::move(name))
    , m_limit(limit)
    , m_window(windowSeconds)
{ }

std::optional<AttemptCounter::Attempt> AttemptCounter::take(const std::string &key, int64_t now)
{
    Attempt attempt{m_name + ':' + key, now - now % m_window};
    if (m_limit <= 0)
        return std::nullopt;
    // Now and then, windows that have ended are swept away.
    if (static_cast<unsigned char>(crypto::randomBytes(1)[0]) < 4)
        m_db.prepare("DELETE FROM attempts WHERE expires_at < ?").bind(1, now).run();
    // One statement counts and checks, so that it is atomic in either store.
    auto counted = m_db.prepare("INSERT INTO attempts (key, slot, count, expires_at) VALUES (?, ?, 1, ?) "
                                "ON CONFLICT (key, slot) DO UPDATE SET count = attempts.count + 1 "
                                "WHERE attempts.count < ? RETURNING count");
    counted.bind(1, attempt.key).bind(2, attempt.slot).bind(3, attempt.slot + m_window).bind(4, m_limit);
    if (!counted.step())
        return std::nullopt;
    return attempt;
}

void AttemptCounter::giveBack(const Attempt &attempt)
{
    m_db.prepare("UPDATE attempts SET count = count - 1 WHERE key = ? AND slot = ? AND count > 0")
        .bind(1, attempt.key)
        .bind(2, attempt.slot)
        .run();
}

void AttemptCounter::clear(const std::string &key)
{
    m_db.prepare("DELETE FROM attempts WHERE key = ?").bind(1, m_name + ':' + key).run();
}
