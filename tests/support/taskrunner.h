#pragma once

#include "core/apperror.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

// Runs a task to completion on the Qt event loop inside a test and returns its value, or rethrows what it
// threw. A task still running after `limit` aborts the test: a hang must fail loudly, not stall ctest.
namespace TestSupport {

namespace detail {

template<typename T>
struct Outcome
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
};

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T> *outcome, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

} // namespace detail

template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    QEventLoop loop;
    detail::Outcome<T> outcome;
    auto runner = detail::capture(std::move(task), &outcome, &loop);
    if (!outcome.done) {
        QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0 && !outcome.done)
            qFatal("runTask: the task did not finish within %lld ms", static_cast<long long>(limit.count()));
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The text of the AppError a task ends with, or "" when it succeeds.
template<typename T>
QString errorText(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const AppError &error) {
        return error.text();
    }
    return {};
}

} // namespace TestSupport
