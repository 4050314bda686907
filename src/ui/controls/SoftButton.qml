import QtQuick
import QtQuick.Controls
import Scrivlo.App

// A secondary action: 12 pt medium text in the text colour (or `tint`), optionally after a symbol, on the text
// colour at 7 % (14 % while pressed), radius 7. Disabled, all of it fades, so that it does not look pressable.
Button {
    id: control

    property string symbol
    property color tint: Theme.primary

    padding: 0
    topPadding: 5
    bottomPadding: 5
    leftPadding: 9
    rightPadding: 9
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    contentItem: Row {
        spacing: 5

        Symbol {
            visible: control.symbol !== ""
            name: control.symbol
            size: 12
            color: control.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font.pointSize: Theme.subhead
            font.weight: Font.Medium
            color: control.tint
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        radius: 7
        color: Theme.primaryAt(control.down ? 0.14 : 0.07)
        border.width: control.visualFocus ? 1 : 0
        border.color: Theme.primaryAt(0.4)
    }
}
