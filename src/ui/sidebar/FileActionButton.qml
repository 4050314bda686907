import QtQuick
import QtQuick.Controls
import Scrivlo.App
import Scrivlo.Ui

// One file action: its symbol (a spinner while it runs), its title, and a small sparkle when it asks the AI.
SoftButton {
    id: control

    property bool ai
    property bool busy
    property string tip

    ToolTip.text: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 600

    contentItem: Row {
        spacing: 5

        BusyIndicator {
            visible: control.busy
            running: control.busy
            width: 12
            height: 12
            padding: 0
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: !control.busy && control.symbol !== ""
            name: control.symbol
            size: 10.5
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font.pointSize: Theme.subhead
            font.weight: Font.Medium
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: control.ai
            name: "sparkle"
            size: 8
            color: Theme.secondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
