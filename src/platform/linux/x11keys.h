#pragma once

#include <qnamespace.h>

#include <cstdlib>
#include <xcb/xcb.h>

// Small pieces the X11 back ends share.
namespace X11Keys {

// An xcb reply (or event, or error), freed when it goes out of scope.
template<typename Reply>
struct Freed
{
    Reply *reply;
    Freed(Reply *owned)
        : reply(owned)
    { }
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    ~Freed() { std::free(reply); }
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// The keysym of a letter, digit, Space or Insert (lower-case letters: Shift is a modifier of its own); 0
// otherwise.
[[nodiscard]] uint32_t keysymOf(Qt::Key key);

} // namespace X11Keys
