import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// What the text bridge needs on this desktop, whether it is there, and the way to the desktop's settings.
SettingsSection {
    id: root

    title: "Permissions"

    // A permission: "Allowed" once it is, else the button that asks for it.
    component PermissionRow: RowLayout {
        id: row

        property string label
        property bool allowed
        property string action

        signal allow()

        Label {
            text: row.label
            Layout.fillWidth: true
        }
        RowLayout {
            visible: row.allowed
            spacing: 4
            Symbol {
                name: "checkmark.circle.fill"
                color: "#2e9e4f"
            }
            Label {
                text: "Allowed"
                color: "#2e9e4f"
            }
        }
        SoftButton {
            visible: !row.allowed && row.action !== ""
            text: row.action
            onClicked: row.allow()
        }
    }

    PermissionRow {
        label: "Accessibility"
        allowed: AppModel.accessibilityOk
        action: "Allow…"
        onAllow: GeneralSettingsController.openAccessibilitySettings()
    }
    Caption {
        text: "Needed to read the text you select and paste the result back. Your text is only sent to the AI model you choose."
    }
    Caption {
        text: GeneralSettingsController.sessionStatus
    }
    Caption {
        text: GeneralSettingsController.busStatus
    }
    PermissionRow {
        visible: GeneralSettingsController.typingShown
        label: "Typing into other apps"
        allowed: GeneralSettingsController.typingAllowed
        action: GeneralSettingsController.canAllowTyping ? "Allow Typing…" : ""
        onAllow: GeneralSettingsController.allowTyping()
    }
    Caption {
        visible: text !== ""
        text: GeneralSettingsController.pasteStatus
    }
    SoftButton {
        visible: GeneralSettingsController.canOpenAccessibilitySettings
        text: "Open Settings…"
        onClicked: GeneralSettingsController.openAccessibilitySettings()
    }
    LinkButton {
        visible: !GeneralSettingsController.canOpenAccessibilitySettings
        text: "Accessibility help"
        onActivated: GeneralSettingsController.openAccessibilitySettings()
    }
}
