import QtQuick
import QtQuick.Controls
import Scrivlo.App

// A round borderless button with one symbol at half its `size`; the circle lights up (text colour at 8 %)
// under the pointer and is the whole hit area. `help` is its tooltip and its accessible name.
AbstractButton {
    id: control

    property string symbol
    property string help
    property real size: 24
    property color tint: Theme.primary

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: help
    Accessible.role: Accessible.Button
    ToolTip.text: help
    ToolTip.visible: hovered && help !== ""
    ToolTip.delay: 600

    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: control.symbol
            size: control.size / 2
            color: control.tint
        }
    }

    background: Rectangle {
        radius: width / 2
        color: control.hovered || control.visualFocus ? Theme.primaryAt(0.08) : "transparent"
    }
}
