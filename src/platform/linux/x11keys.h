#pragma once

#include <qnamespace.h>

#include <cstdlib>
#include <xcb/xcb.h>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

// What the X11 back ends share: Qt's own xcb connection, and keys looked up by keysym through the
// current layout.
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

// The atom of `name` on `connection`; XCB_NONE when the server does not answer.
[[nodiscard]] xcb_atom_t atom(xcb_connection_t *connection, const char *name);

struct Connection
{
    xcb_connection_t *connection = nullptr; // null without the xcb platform
    xcb_window_t root = 0;
};
[[nodiscard]] Connection qtConnection();

// The keysym of a letter, digit, Space or Insert (lower-case letters: Shift is a modifier of its own); 0
// otherwise.
[[nodiscard]] uint32_t keysymOf(Qt::Key key);
// The first keycode that produces `keysym` in the current layout; 0 when none does.
[[nodiscard]] xcb_keycode_t keycodeOf(xcb_key_symbols_t *symbols, uint32_t keysym);

} // namespace X11Keys
