#pragma once

#include "platform/accessibilitysetup.h"

class PortalKeyboard;

// The session's accessibility bus and the desktop portal over D-Bus, the display from Qt, the settings program by
// $XDG_CURRENT_DESKTOP (run only when it is installed), and typing through the Wayland back end's keyboard.
class LinuxAccessibilitySetup : public AccessibilitySetup
{
public:
    // `keyboard`: the Wayland back end's, none on X11.
    explicit LinuxAccessibilitySetup(PortalKeyboard *keyboard = nullptr)
        : m_keyboard(keyboard)
    { }

    [[nodiscard]] bool hasX11() const override;
    [[nodiscard]] DesktopSession::Backend backend() const override;
    [[nodiscard]] QCoro::Task<DesktopSession::Capabilities> capabilities() override;
    [[nodiscard]] QCoro::Task<bool> busEnabled() override;
    void enableBus() override;
    [[nodiscard]] std::optional<SettingsCommand> settingsCommand() const override;
    [[nodiscard]] bool openSettings() override;
    [[nodiscard]] Typing typing() const override;
    [[nodiscard]] QCoro::Task<Typing> allowTyping() override;

private:
    PortalKeyboard *m_keyboard;
};
