#pragma once

// Whether Scrivlo starts when the user logs in. The desktop implementation is an XDG autostart entry
// (xdgautostartentry.h); tests use it on a throwaway configuration folder.
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    // What the desktop will do at the next login.
    [[nodiscard]] virtual bool isEnabled() const = 0;
    // False when the change could not be made; isEnabled() then tells what holds.
    [[nodiscard]] virtual bool setEnabled(bool enabled) = 0;
};
