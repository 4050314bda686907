import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The version with the update check, the tour and the support links.
SettingsSection {
    RowLayout {
        spacing: 10
        Label {
            text: "Version"
            Layout.fillWidth: true
        }
        Label {
            text: GeneralSettingsController.version
            color: Theme.secondary
        }
        SoftButton {
            text: "Check for updates"
            onClicked: GeneralSettingsController.checkForUpdates()
        }
    }
    SwitchRow {
        text: "Check for updates automatically"
        checked: AppSettings.automaticallyChecksForUpdates
        onToggled: on => AppSettings.automaticallyChecksForUpdates = on
    }
    SoftButton {
        text: "Take the tour"
        onClicked: GeneralSettingsController.takeTour()
    }
    LinkButton {
        text: "Help & support"
        url: GeneralSettingsController.supportUrl
    }
    LinkButton {
        text: GeneralSettingsController.contactText
        url: GeneralSettingsController.contactUrl
    }
    LinkButton {
        text: "Privacy policy"
        url: GeneralSettingsController.privacyUrl
    }
}
