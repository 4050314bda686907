import QtQuick
import QtQuick.Controls
import Scrivlo.App

// A secondary action: 12 pt medium text in the text colour, optionally after a symbol, on the text colour
// at 7 % (14 % while pressed), radius 7.
Button {
    id: control

    property string symbol

    padding: 0
    topPadding: 5
    bottomPadding: 5
    leftPadding: 9
    rightPadding: 9
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    contentItem: Row {
        spacing: 5

        Symbol {
            visible: control.symbol !== ""
            name: control.symbol
            size: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: control.text
            font.pointSize: 12
            font.weight: Font.Medium
            color: Theme.primary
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
