#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

// Lets at most `capacity` callers through at once, and up to `queue` more wait for a place for at most
// `wait`; the rest are turned away at once. Bounds work that is costly in memory or time (password hashes,
// calls to the upstream model) so that a burst of it cannot take every worker or all memory.
class Gate
{
public:
    Gate(size_t capacity, size_t queue, std::chrono::milliseconds wait);

    // Held while inside; leaving its scope frees the place.
    class Pass
    {
    public:
        explicit Pass(Gate *gate)
            : m_gate(gate)
        { }
        Pass(Pass &&other) noexcept
            : m_gate(std::exchange(other.m_gate, nullptr))
        { }
        Pass &operator=(Pass &&) = delete;
        ~Pass();

    private:
        Gate *m_gate;
    };

    [[nodiscard]] std::optional<Pass> enter();

private:
    void leave();

    size_t m_capacity;
    size_t m_queue;
    std::chrono::milliseconds m_wait;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    size_t m_inside = 0;
    size_t m_waiting = 0;
};
