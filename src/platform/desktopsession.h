#pragma once

#include <QString>

#include <functional>

// Which desktop back end Scrivlo runs on, chosen once at start-up from the session, and what that desktop
// offers it. X11 sessions (and XWayland, when asked for) get the X11 back end; Wayland sessions get the
// Wayland one, which reaches the desktop through its portals and the accessibility bus.
namespace DesktopSession {

enum class Backend { X11, Wayland };

// What a desktop offers the Wayland back end; every field is false on X11, where none of it is needed.
struct Capabilities
{
    bool globalShortcuts = false; // the GlobalShortcuts portal
    bool remoteDesktop = false; // the RemoteDesktop portal (synthetic keys, with the user's consent)
    bool accessibilityBus = false; // org.a11y.Status IsEnabled
    friend bool operator==(const Capabilities &, const Capabilities &) = default;
};

// The back end for a session described by these variables (`variable` answers an empty string for an unset
// one): SCRIVLO_PLATFORM ("x11" or "wayland") wins, then an explicit QT_QPA_PLATFORM; else Wayland where
// WAYLAND_DISPLAY is set and XDG_SESSION_TYPE does not say "x11" (DISPLAY is then XWayland's), X11 otherwise.
[[nodiscard]] Backend choose(const std::function<QString(const char *)> &variable);
// choose() over this process's environment.
[[nodiscard]] Backend fromEnvironment();
// The Qt platform plugin for a back end: "xcb" or "wayland".
[[nodiscard]] QByteArray qtPlatform(Backend backend);
// The back end the running application uses, from its Qt platform plugin (only "wayland" is Wayland).
[[nodiscard]] Backend running();
[[nodiscard]] QString name(Backend backend); // "X11", "Wayland"

// How to bind `scrivlo trigger N` in this desktop's own keyboard settings (by $XDG_CURRENT_DESKTOP), for
// desktops without a GlobalShortcuts portal.
[[nodiscard]] QString triggerHelp(const QString &currentDesktop);

} // namespace DesktopSession
