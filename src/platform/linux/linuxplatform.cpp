#include "platform/linux/linuxplatform.h"

#include "platform/linux/atspireader.h"
#include "platform/linux/atspiwindowtracker.h"
#include "platform/linux/linuxfiledialogs.h"
#include "platform/linux/linuxlook.h"
#include "platform/linux/linuxscreenshotpicker.h"
#include "platform/linux/portalhotkeygrabber.h"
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

} // namespace

struct LinuxPlatform::Parts
{
    X11Connection x11; // first made, last gone: the back ends below use it
    X11Desktop desktop{x11};
    DesktopSession::Backend backend = DesktopSession::running();
    std::unique_ptr<HotKeyGrabber> grabber = makeGrabber(backend, x11);
    // On Wayland only the accessibility bus tells which application is active.
    std::unique_ptr<AtspiWindowTracker> waylandWindows
        = backend == DesktopSession::Backend::Wayland ? std::make_unique<AtspiWindowTracker>() : nullptr;
    AtspiReader accessibility;
    X11Clipboard clipboard{x11, desktop};
    QtScreens screens;
    LinuxLook look{x11};
    LinuxScreenshotPicker screenshots{x11.isAvailable()};
    LinuxFileDialogs fileDialogs;
    X11InputWatch inputWatch{x11};
    X11WindowTypes windowTypes{x11};
};

LinuxPlatform::LinuxPlatform()
    : d(std::make_unique<Parts>())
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
    if (d->waylandWindows)
        return *d->waylandWindows;
    return d->desktop;
}

InputInjector &LinuxPlatform::input()
{
    return d->desktop;
}

ModifierState &LinuxPlatform::modifiers()
{
    return d->desktop;
}

ClipboardAccess &LinuxPlatform::clipboard()
{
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
    return d->desktop;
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
    return d->windowTypes;
}
