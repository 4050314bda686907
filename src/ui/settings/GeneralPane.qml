import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// General: where Scrivlo shows itself, the shortcuts, behaviour, accessibility, privacy and the version.
PaneScroll {
    id: root

    onShown: GeneralSettingsController.reload()

    SettingsSection {
        title: "Where to find Scrivlo"

        SwitchRow {
            text: "Tab on the right edge of the screen"
            subtitle: "Always visible. Click it to open the sidebar; drag it to move it."
            checked: AppSettings.showEdgeTab
            enabled: !GeneralSettingsController.edgeTabLocked
            onToggled: on => AppSettings.showEdgeTab = on
        }
        ColumnLayout {
            visible: AppSettings.showEdgeTab
            spacing: 2
            RowLayout {
                spacing: 8
                Label {
                    text: "Tab visibility"
                    Layout.fillWidth: true
                }
                Caption {
                    text: "Subtle"
                    Layout.fillWidth: false
                }
                Slider {
                    from: 0.15
                    to: 1.0
                    value: AppSettings.edgeTabOpacity
                    Layout.preferredWidth: 160
                    Accessible.name: "Edge tab visibility"
                    onMoved: AppSettings.edgeTabOpacity = value
                }
                Caption {
                    text: "Clear"
                    Layout.fillWidth: false
                }
            }
            Caption {
                text: "It brightens when you point at it."
            }
        }
        Caption {
            visible: AppSettings.showEdgeTab && text !== ""
            text: GeneralSettingsController.edgeTabStatus
        }
        SwitchRow {
            text: "Icon in the system tray"
            subtitle: "Some desktops hide tray icons."
            checked: AppSettings.showTrayIcon
            enabled: !GeneralSettingsController.trayIconLocked
            onToggled: on => AppSettings.showTrayIcon = on
        }
        SwitchRow {
            text: "Icon in the taskbar"
            subtitle: "Click it to open the sidebar."
            checked: AppSettings.showInTaskbar
            enabled: !GeneralSettingsController.taskbarLocked
            onToggled: on => AppSettings.showInTaskbar = on
        }
        Caption {
            visible: GeneralSettingsController.onlyOneLeft
            text: "Keep at least one on so you can always find Scrivlo."
        }
    }

    SettingsSection {
        title: "Shortcuts"

        RowLayout {
            Label {
                text: "Show or hide the sidebar"
                Layout.fillWidth: true
            }
            KeyCaps {
                keys: "Ctrl Alt Space"
            }
        }
        RowLayout {
            Label {
                text: "Run prompt 1–9 on selected text"
                Layout.fillWidth: true
            }
            KeyCaps {
                keys: "Ctrl Alt 1 … 9"
            }
        }
        Caption {
            text: "Select text in any app, then click a prompt in the sidebar or press its shortcut."
        }
        Caption {
            visible: text !== ""
            text: GeneralSettingsController.shortcutsStatus
        }
        Caption {
            visible: text !== ""
            text: GeneralSettingsController.triggerHelp
        }
    }

    SettingsSection {
        title: "Behavior"

        SwitchRow {
            text: "Show the Scrivlo button when I select text"
            subtitle: "A small button appears next to text you select in any app. Click it to pick a prompt."
            checked: AppSettings.showSelectionButton
            onToggled: on => AppSettings.showSelectionButton = on
        }
        Caption {
            visible: AppSettings.showSelectionButton && text !== ""
            text: GeneralSettingsController.selectionButtonStatus
        }
        SwitchRow {
            text: "Replace selected text automatically"
            checked: AppSettings.autoReplace
            onToggled: on => AppSettings.autoReplace = on
        }
        SwitchRow {
            text: "Restore my clipboard after replacing"
            checked: AppSettings.restoreClipboard
            onToggled: on => AppSettings.restoreClipboard = on
        }
        SwitchRow {
            text: "Open Scrivlo at login"
            checked: GeneralSettingsController.launchAtLogin
            onToggled: on => GeneralSettingsController.launchAtLogin = on
        }
    }

    AccessibilitySection {}

    SettingsSection {
        title: "Privacy"

        SwitchRow {
            text: "Share anonymous usage analytics"
            checked: AppSettings.analyticsEnabled
            onToggled: on => AppSettings.analyticsEnabled = on
        }
        Caption {
            text: "Helps us improve Scrivlo. Never includes your text or prompts."
        }
    }

    AboutSection {}
}
