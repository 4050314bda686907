import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// A row's end: its hot key, or the edit button while the pointer is over the row, in one place of fixed
// width, so that the row's layout never has to take in an item that appears.
Item {
    id: root

    property string hotKeyLabel
    property string promptId
    property bool editing: false

    implicitWidth: Math.max(hotKey.implicitWidth, 22)
    implicitHeight: 22

    Text {
        id: hotKey

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.editing
        text: root.hotKeyLabel
        font.pointSize: Theme.caption2
        font.weight: Font.Medium
        color: Theme.tertiary
    }
    IconButton {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.editing
        symbol: "pencil"
        help: SidebarViewModel.editHelp
        size: 22
        focusPolicy: Qt.NoFocus
        onClicked: SidebarViewModel.edit(root.promptId)
        background: Rectangle {
            radius: width / 2
            color: Theme.primaryAt(0.08)
        }
    }
}
