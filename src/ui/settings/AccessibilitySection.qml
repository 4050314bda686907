import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// What the text bridge needs on this desktop, whether it is there, and the way to the desktop's settings.
SettingsSection {
    id: root

    title: "Permissions"

    RowLayout {
        Label {
            text: "Accessibility"
            Layout.fillWidth: true
        }
        RowLayout {
            visible: AppModel.accessibilityOk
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
            visible: !AppModel.accessibilityOk
            text: "Allow…"
            onClicked: GeneralSettingsController.openAccessibilitySettings()
        }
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
