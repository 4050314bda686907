#include "platform/linux/linuxplatform.h"

#include "platform/linux/atspireader.h"
#include "platform/linux/atspiwindowtracker.h"
#include "platform/linux/linuxfiledialogs.h"
#include "platform/linux/linuxlook.h"
#include "platform/linux/linuxscreenshotpicker.h"
#include "platform/linux/portalhotkeygrabber.h"
#include "platform/linux/portalkeyboard.h"
#include "platform/linux/waylandclipboard.h"
#include "platform/linux/waylanddatacontrol.h"
#include "platform/linux/waylandpanels.h"
#include "platform/linux/waylandprimary.h"
#include "platform/linux/x11clipboard.h"
#include "platform/linux/x11connection.h"
#include "platform/linux/x11desktop.h"
#include "platform/linux/x11hotkeygrabber.h"
#include "platform/linux/x11inputwatch.h"
#include "platform/linux/x11windowtypes.h"
#include "platform/qtscreens.h"

namespace {

// X11 grabs the keys itself; on Wayland only the desktop can, through its portal.
std::unique_ptr<HotKeyGrabber> makeGrabber(DesktopSession::Backend backend, X11Connection &x11)
{
    if (backend == DesktopSession::Backend::Wayland)
        return std::make_unique<PortalHotKeyGrabber>();
    return std::make_unique<X11HotKeyGrabber>(x11);
}

// What only the Wayland back end has: the clipboard and primary selection through the compositor's data control,
// chords through the desktop portal's keyboard, the active window from the accessibility bus, and panels described
// through the compositor's plasma shell where it has one.
struct WaylandParts
{
    explicit WaylandParts(TokenStore tokens)
        : keyboard(std::move(tokens))
    { }

    WaylandDataControl dataControl;
    WaylandClipboard clipboard{dataControl};
    WaylandPrimary primary{dataControl};
    PortalKeyboard keyboard;
    AtspiWindowTracker windows;
    WaylandPanels panels;
};

} // namespace

struct LinuxPlatform::Parts
{
    explicit Parts(TokenStore tokens)
        : wayland(backend == DesktopSession::Backend::Wayland ? std::make_unique<WaylandParts>(std::move(tokens))
                                                              : nullptr)
    { }

    X11Connection x11; // first made, last gone: the back ends below use it
    X11Desktop desktop{x11};
    DesktopSession::Backend backend = DesktopSession::running();
    std::unique_ptr<HotKeyGrabber> grabber = makeGrabber(backend, x11);
    std::unique_ptr<WaylandParts> wayland;
    // Typing reaches other applications through XTest on X11, through the portal's keyboard on Wayland until the
    // desktop or the user refused it.
    AtspiReader accessibility{wayland ? std::function<bool()>([this] { return wayland->keyboard.usable(); })
                                      : std::function<bool()>()};
    X11Clipboard clipboard{x11, desktop};
    QtScreens screens;
    LinuxLook look{x11};
    LinuxScreenshotPicker screenshots{x11.isAvailable()};
    LinuxFileDialogs fileDialogs;
    X11InputWatch inputWatch{x11};
    X11WindowTypes windowTypes{x11};
};

LinuxPlatform::LinuxPlatform(TokenStore keyboardTokens)
    : d(std::make_unique<Parts>(std::move(keyboardTokens)))
{ }

LinuxPlatform::~LinuxPlatform() = default;

bool LinuxPlatform::hasX11() const
{
    return d->x11.isAvailable();
}

DesktopSession::Backend LinuxPlatform::backend() const
{
    return d->backend;
}

ActiveWindowTracker &LinuxPlatform::windows()
{
    if (d->wayland)
        return d->wayland->windows;
    return d->desktop;
}

InputInjector &LinuxPlatform::input()
{
    if (d->wayland)
        return d->wayland->keyboard;
    return d->desktop;
}

ModifierState &LinuxPlatform::modifiers()
{
    if (d->wayland)
        return d->wayland->keyboard;
    return d->desktop;
}

ClipboardAccess &LinuxPlatform::clipboard()
{
    if (d->wayland)
        return d->wayland->clipboard;
    return d->clipboard;
}

AccessibilityReader &LinuxPlatform::accessibility()
{
    return d->accessibility;
}

Screens &LinuxPlatform::screens()
{
    return d->screens;
}

PrimarySelection &LinuxPlatform::primary()
{
    if (d->wayland)
        return d->wayland->primary;
    return d->desktop;
}

PortalKeyboard *LinuxPlatform::waylandKeyboard()
{
    return d->wayland ? &d->wayland->keyboard : nullptr;
}

WaylandDataControl *LinuxPlatform::waylandDataControl()
{
    return d->wayland ? &d->wayland->dataControl : nullptr;
}

HotKeyGrabber &LinuxPlatform::hotKeys()
{
    return *d->grabber;
}

DesktopLook &LinuxPlatform::look()
{
    return d->look;
}

ScreenshotPicker &LinuxPlatform::screenshots()
{
    return d->screenshots;
}

FileDialogs &LinuxPlatform::fileDialogs()
{
    return d->fileDialogs;
}

InputWatch &LinuxPlatform::inputWatch()
{
    return d->inputWatch;
}

WindowTypes &LinuxPlatform::windowTypes()
{
    if (d->wayland)
        return d->wayland->panels;
    return d->windowTypes;
}
