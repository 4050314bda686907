import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The confirmation before the account is deleted; "Cancel" only closes it.
Dialog {
    id: root

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    visible: AccountSettingsController.confirmDelete
    title: "Delete your Scrivlo account?"
    onClosed: AccountSettingsController.confirmDelete = false

    Label {
        width: parent.width
        text: AccountSettingsController.deleteWarning
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8
        Item {
            Layout.fillWidth: true
        }
        SoftButton {
            text: "Cancel"
            onClicked: root.close()
        }
        Button {
            text: "Delete account"
            palette.buttonText: Theme.red
            onClicked: AccountSettingsController.deleteAccount()
        }
        Item {
            Layout.preferredWidth: 4
        }
    }
}
