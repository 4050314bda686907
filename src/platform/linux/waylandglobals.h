#pragma once

#include <QStringList>

#include <chrono>

namespace WaylandGlobals {

// The interfaces the session's Wayland compositor announces, asked on a connection of their own. It is meant
// for the start, before the application connects and before there is an event loop: it waits for the answer,
// at most `timeout`. Empty when there is no compositor or it does not answer in time.
[[nodiscard]] QStringList announced(std::chrono::milliseconds timeout);

} // namespace WaylandGlobals
