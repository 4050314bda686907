#include "metrics.h"

#include <charconv>

namespace {

// The shortest text that reads back as the same value: a bucket bound is "0.1", not "0.10000000000000001".
std::string number(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

} // namespace

void Metrics::request(const std::string &method, const std::string &route, int status)
{
    if (!enabled())
        return;
    std::lock_guard guard(m_lock);
    ++m_requests[{method, route, status > 0 ? status : 0}];
}

void Metrics::hostedRun(const std::string &outcome)
{
    if (!enabled())
        return;
    std::lock_guard guard(m_lock);
    ++m_runs[outcome];
}

void Metrics::allowanceRefused()
{
    if (!enabled())
        return;
    std::lock_guard guard(m_lock);
    ++m_refusals;
}

void Metrics::upstreamSeconds(double seconds)
{
    if (!enabled())
        return;
    std::lock_guard guard(m_lock);
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i])
            ++m_upstreamBuckets[i];
    ++m_upstreamCount;
    m_upstreamSum += seconds;
}

std::string Metrics::render() const
{
    std::lock_guard guard(m_lock);
    std::string out;
    out += "# HELP scrivlo_requests_total HTTP requests answered, by method, route and status (0: answered later).\n"
           "# TYPE scrivlo_requests_total counter\n";
    for (const auto &[key, count] : m_requests) {
        const auto &[method, route, status] = key;
        out += "scrivlo_requests_total{method=\"" + method + "\",route=\"" + route + "\",status=\""
            + std::to_string(status) + "\"} " + std::to_string(count) + '\n';
    }
    out += "# HELP scrivlo_hosted_runs_total Hosted runs, by outcome.\n"
           "# TYPE scrivlo_hosted_runs_total counter\n";
    for (const auto &[outcome, count] : m_runs)
        out += "scrivlo_hosted_runs_total{outcome=\"" + outcome + "\"} " + std::to_string(count) + '\n';
    out += "# HELP scrivlo_allowance_refusals_total Hosted runs refused because the day's free runs were used.\n"
           "# TYPE scrivlo_allowance_refusals_total counter\n"
           "scrivlo_allowance_refusals_total "
        + std::to_string(m_refusals) + '\n';
    out += "# HELP scrivlo_upstream_seconds Time the upstream model took to answer a hosted run.\n"
           "# TYPE scrivlo_upstream_seconds histogram\n";
    for (size_t i = 0; i < kBuckets.size(); ++i)
        out += "scrivlo_upstream_seconds_bucket{le=\"" + number(kBuckets[i]) + "\"} "
            + std::to_string(m_upstreamBuckets[i]) + '\n';
    out += "scrivlo_upstream_seconds_bucket{le=\"+Inf\"} " + std::to_string(m_upstreamCount) + '\n';
    out += "scrivlo_upstream_seconds_sum " + number(m_upstreamSum) + '\n';
    out += "scrivlo_upstream_seconds_count " + std::to_string(m_upstreamCount) + '\n';
    return out;
}
