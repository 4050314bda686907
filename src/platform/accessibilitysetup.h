#pragma once

#include "platform/desktopsession.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// What the text bridge needs from the desktop, as the settings window shows it: an X11 display (a session
// of its own or XWayland) for synthetic input and the active window, or on Wayland the desktop's portals; the
// accessibility bus turned on for reading selections; and the way to the desktop's own accessibility settings.
class AccessibilitySetup
{
public:
    // The program that opens a desktop's accessibility settings.
    struct SettingsCommand
    {
        QString program;
        QStringList arguments;
        friend bool operator==(const SettingsCommand &, const SettingsCommand &) = default;
    };

    virtual ~AccessibilitySetup() = default;

    [[nodiscard]] virtual bool hasX11() const = 0;
    [[nodiscard]] virtual DesktopSession::Backend backend() const = 0;
    // What the desktop offers the Wayland back end; all false on X11.
    [[nodiscard]] virtual QCoro::Task<DesktopSession::Capabilities> capabilities() = 0;
    // Whether the accessibility bus is on (org.a11y.Status IsEnabled); false when it cannot be asked.
    [[nodiscard]] virtual QCoro::Task<bool> busEnabled() = 0;
    // Turns the bus on for applications started from now on.
    virtual void enableBus() = 0;
    // The command for this desktop's accessibility settings, when one is known and installed.
    [[nodiscard]] virtual std::optional<SettingsCommand> settingsCommand() const = 0;
    // Starts settingsCommand(); false when there is none or it did not start.
    [[nodiscard]] virtual bool openSettings() = 0;

    // Typing into other applications where the desktop must allow it (on Wayland, the RemoteDesktop portal's
    // keyboard); NotNeeded where Scrivlo types by itself (X11).
    enum class Typing { NotNeeded, NotAsked, Asking, Allowed, Refused, Unavailable };
    [[nodiscard]] virtual Typing typing() const = 0;
    // Asks the desktop now rather than at the first paste (it may ask the user, again after a refusal);
    // finishes with the answer.
    [[nodiscard]] virtual QCoro::Task<Typing> allowTyping() = 0;

    // The command for a desktop named as in $XDG_CURRENT_DESKTOP (a colon-separated list), or nothing
    // where none is known.
    [[nodiscard]] static std::optional<SettingsCommand> commandFor(const QString &currentDesktop);
};
