import QtQuick
import QtQuick.Controls
import Scrivlo.App
import Scrivlo.Ui

// One entry of the selection button's menu: a symbol in a 16-wide column and a one-line title, lit under
// the pointer; the whole row is the click target.
AbstractButton {
    id: row

    property string symbol

    implicitHeight: 27
    leftPadding: 8
    rightPadding: 8
    hoverEnabled: true
    focusPolicy: Qt.NoFocus // the bubble never takes the keyboard from the user's application
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    background: Rectangle {
        radius: 6
        color: row.hovered ? Theme.primaryAt(0.1) : "transparent"
    }

    contentItem: Row {
        spacing: 6

        Item {
            width: 16
            height: parent.height
            Symbol {
                anchors.centerIn: parent
                name: row.symbol
                size: 11.5
            }
        }
        Text {
            width: row.availableWidth - 22
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pointSize: Theme.body
            color: Theme.primary
        }
    }
}
