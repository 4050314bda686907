import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App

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
        Button {
            text: "Cancel"
            onClicked: root.close()
        }
        Button {
            text: "Delete account"
            palette.buttonText: "#d0342c"
            onClicked: AccountSettingsController.deleteAccount()
        }
        Item {
            Layout.preferredWidth: 4
        }
    }
}
