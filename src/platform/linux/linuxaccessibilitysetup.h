#pragma once

#include "platform/accessibilitysetup.h"

// The session's accessibility bus and the desktop portal over D-Bus, the display from Qt, the settings program by
// $XDG_CURRENT_DESKTOP (run only when it is installed).
class LinuxAccessibilitySetup : public AccessibilitySetup
{
public:
    [[nodiscard]] bool hasX11() const override;
    [[nodiscard]] DesktopSession::Backend backend() const override;
    [[nodiscard]] QCoro::Task<DesktopSession::Capabilities> capabilities() override;
    [[nodiscard]] QCoro::Task<bool> busEnabled() override;
    void enableBus() override;
    [[nodiscard]] std::optional<SettingsCommand> settingsCommand() const override;
    [[nodiscard]] bool openSettings() override;
};
