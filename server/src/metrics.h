#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

// What an operator's Prometheus reads at /metrics (switched on with --metrics true): requests by route and
// status, hosted runs by outcome, refusals of the daily allowance and the upstream model's latency. Routes
// are the patterns the server registered, never a path a client sent, and nothing names an account.
// Every method is safe from any thread; when switched off each is one relaxed load.
class Metrics
{
public:
    void enable() { m_enabled.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool enabled() const { return m_enabled.load(std::memory_order_relaxed); }

    // `status` 0 or less: the answer comes later (a hosted run, counted by its outcome).
    void request(const std::string &method, const std::string &route, int status);
    void hostedRun(const std::string &outcome); // "answered", "failed", "busy", "no_model", "too_long"
    void allowanceRefused();
    void upstreamSeconds(double seconds);

    // The text exposition format, version 0.0.4.
    [[nodiscard]] std::string render() const;

    static constexpr std::array<double, 10> kBuckets{0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 40, 60};

private:
    std::atomic<bool> m_enabled = false;
    mutable std::mutex m_lock;
    std::map<std::tuple<std::string, std::string, int>, uint64_t> m_requests;
    std::map<std::string, uint64_t> m_runs;
    uint64_t m_refusals = 0;
    std::array<uint64_t, kBuckets.size()> m_upstreamBuckets{};
    uint64_t m_upstreamCount = 0;
    double m_upstreamSum = 0;
};
