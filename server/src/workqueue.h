#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that run posted jobs in order, with a bounded backlog: work that waits on
// something slow (the upstream model) runs here instead of on the request workers.
class WorkQueue
{
public:
    // `threadStarted`, when given, runs first on each of the queue's threads.
    WorkQueue(size_t threads, size_t backlog, const std::function<void()> &threadStarted = {});
    ~WorkQueue();

    // Queues `job`; false, leaving `job` untouched, when the backlog is full or the queue has stopped.
    bool post(std::function<void()> &&job);
    // Lets the running jobs finish, drops those still waiting, and joins the threads.
    void stop();

private:
    void run();

    size_t m_backlog;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
