import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// Whether a phone is connected, and "Turn off", which disconnects every phone.
SettingsSection {
    id: root

    title: "Connection"

    readonly property bool connected: PhoneSettingsController.connection === PhoneSettingsController.Connected

    RowLayout {
        spacing: 10
        Symbol {
            name: root.connected ? "checkmark.circle.fill" : "iphone.slash"
            size: 20
            color: root.connected ? "#2e9e4f" : root.palette.windowText
            opacity: root.connected ? 1 : 0.6
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: PhoneSettingsController.statusText
                font.weight: Font.Medium
            }
            Caption {
                text: PhoneSettingsController.detailText
            }
        }
        BusyIndicator {
            running: PhoneSettingsController.busy
            visible: running
            implicitWidth: 22
            implicitHeight: 22
        }
        Button {
            visible: PhoneSettingsController.canTurnOff
            enabled: !PhoneSettingsController.busy
            text: "Turn off"
            palette.buttonText: Theme.red
            onClicked: PhoneSettingsController.turnOff()
        }
    }
    Label {
        visible: PhoneSettingsController.error !== ""
        text: PhoneSettingsController.error
        color: Theme.red
        font.pointSize: Theme.caption
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
