#include "workqueue.h"

#include <cstdio>
#include <exception>

WorkQueue::WorkQueue(size_t threads, size_t backlog, const std::function<void()> &threadStarted)
    : m_backlog(backlog)
{
    for (size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this, threadStarted] {
            if (threadStarted)
                threadStarted();
            run();
        });
}

WorkQueue::~WorkQueue()
{
    stop();
}

bool WorkQueue::post(std::function<void()> &&job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_jobs.size() >= m_backlog)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_ready.notify_one();
    return true;
}

void WorkQueue::stop()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_ready.notify_all();
    dropped.clear(); // outside the lock: a job's captures may do work as they go
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void WorkQueue::run()
{
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "scrivlo-server: a queued job failed: %s\n", error.what());
        }
    }
}
