#pragma once

#include "platform/accessibilityreader.h"
#include "platform/activewindowtracker.h"
#include "platform/clipboardaccess.h"
#include "platform/desktoplook.h"
#include "platform/desktopsession.h"
#include "platform/filedialogs.h"
#include "platform/hotkeygrabber.h"
#include "platform/inputinjector.h"
#include "platform/inputwatch.h"
#include "platform/linux/tokenstore.h"
#include "platform/modifierstate.h"
#include "platform/primaryselection.h"
#include "platform/screens.h"
#include "platform/screenshotpicker.h"
#include "platform/windowtypes.h"

#include <memory>

class PortalKeyboard;
class WaylandDataControl;

// Every desktop capability Scrivlo uses, as the Linux desktop offers them: X11 (through Qt's own xcb
// connection, shared by every X11 back end), AT-SPI for accessibility, the clipboard and screens through
// Qt. Make one, after QGuiApplication; the back end follows the Qt platform the session chose
// (DesktopSession): on Wayland the hot keys and key chords go through the desktop portal, the clipboard through the
// compositor's data control, and the X11 parts answer nothing and do nothing.
class LinuxPlatform
{
public:
    // `keyboardTokens` keeps the Wayland keyboard's consent between runs, where the desktop remembers it.
    explicit LinuxPlatform(TokenStore keyboardTokens = {});
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform &) = delete;
    LinuxPlatform &operator=(const LinuxPlatform &) = delete;

    // Whether the X11 parts work: global hot keys, synthetic input, the active window, PRIMARY.
    [[nodiscard]] bool hasX11() const;
    [[nodiscard]] DesktopSession::Backend backend() const;

    [[nodiscard]] ActiveWindowTracker &windows();
    [[nodiscard]] InputInjector &input();
    [[nodiscard]] ModifierState &modifiers();
    [[nodiscard]] ClipboardAccess &clipboard();
    [[nodiscard]] AccessibilityReader &accessibility();
    [[nodiscard]] Screens &screens();
    [[nodiscard]] PrimarySelection &primary();
    [[nodiscard]] HotKeyGrabber &hotKeys();
    [[nodiscard]] DesktopLook &look();
    [[nodiscard]] ScreenshotPicker &screenshots();
    [[nodiscard]] FileDialogs &fileDialogs();
    [[nodiscard]] InputWatch &inputWatch();
    [[nodiscard]] WindowTypes &windowTypes();
    // The Wayland back end's own parts, for what the settings and the debug command tell; null on X11.
    [[nodiscard]] PortalKeyboard *waylandKeyboard();
    [[nodiscard]] WaylandDataControl *waylandDataControl();

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};
