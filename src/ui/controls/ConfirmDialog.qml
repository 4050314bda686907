import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// A confirmation with one destructive button and "Cancel". `visible` follows the controller's state;
// every way out reports once: confirmed() or dismissed().
Dialog {
    id: root

    property string message
    property string confirmLabel: "Delete"

    signal confirmed()
    signal dismissed()

    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, parent ? parent.width - 24 : 320)
    modal: true
    closePolicy: Popup.CloseOnEscape
    onOpened: root.answered = false
    onClosed: if (!root.answered) root.dismissed()

    Label {
        width: parent.width
        text: root.message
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
            text: root.confirmLabel
            palette.buttonText: Theme.red
            Accessible.name: text
            onClicked: {
                root.answered = true;
                root.confirmed();
                root.close();
            }
        }
        Item {
            Layout.preferredWidth: 4
        }
    }
}
