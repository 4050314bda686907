import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// Every confirmation of the app: a title, a message, "Cancel" and one destructive button, drawn in the
// theme's colours in light and dark. `visible` follows the controller's state; every way out reports once:
// confirmed() or dismissed(). Escape and "Cancel" dismiss it; it takes the keyboard while shown.
Dialog {
    id: root

    property string message
    property string confirmLabel: "Delete"

    signal confirmed()
    signal dismissed()

    property bool answered: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 24 : 360)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 18
    topPadding: 6
    onOpened: {
        root.answered = false;
        cancelButton.forceActiveFocus(Qt.PopupFocusReason);
    }
    onClosed: if (!root.answered) root.dismissed()

    background: Rectangle {
        radius: 12
        color: Theme.background
        border.width: 1
        border.color: Theme.primaryAt(0.15)
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.3)
    }

    header: Text {
        text: root.title
        padding: 18
        bottomPadding: 0
        font.pointSize: Theme.headline
        font.weight: Font.DemiBold
        color: Theme.primary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Text {
        width: parent.width
        text: root.message
        font.pointSize: Theme.subhead
        color: Theme.secondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 22

        RowLayout {
            id: buttons

            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            anchors.topMargin: 4
            anchors.bottomMargin: 18
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            SoftButton {
                id: cancelButton

                text: "Cancel"
                onClicked: root.close()
                KeyNavigation.tab: confirmButton
                KeyNavigation.backtab: confirmButton
            }
            SoftButton {
                id: confirmButton

                text: root.confirmLabel
                tint: Theme.red
                onClicked: {
                    root.answered = true;
                    root.confirmed();
                    root.close();
                }
                KeyNavigation.tab: cancelButton
                KeyNavigation.backtab: cancelButton
            }
        }
    }
}
