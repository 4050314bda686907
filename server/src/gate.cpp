#include "gate.h"

Gate::Gate(size_t capacity, size_t queue, std::chrono::milliseconds wait)
    : m_capacity(capacity)
    , m_queue(queue)
    , m_wait(wait)
{ }

Gate::Pass::~Pass()
{
    if (m_gate)
        m_gate->leave();
}

std::optional<Gate::Pass> Gate::enter()
{
    std::unique_lock lock(m_mutex);
    if (m_inside >= m_capacity) {
        if (m_waiting >= m_queue)
            return std::nullopt;
        ++m_waiting;
        const bool placed = m_freed.wait_for(lock, m_wait, [this] { return m_inside < m_capacity; });
        --m_waiting;
        if (!placed)
            return std::nullopt;
    }
    ++m_inside;
    return Pass(this);
}

void Gate::leave()
{
    {
        std::lock_guard lock(m_mutex);
        --m_inside;
    }
    m_freed.notify_one();
}
