import QtQuick
import QtQuick.Controls
import Scrivlo.App
import Scrivlo.Ui

// The heads-up capsule: a spinner or a symbol, and at most two lines of text.
Item {
    id: root

    implicitWidth: capsule.width + 16
    implicitHeight: capsule.height + 16

    Rectangle {
        id: capsule

        anchors.centerIn: parent
        width: Math.min(360, row.implicitWidth + 32)
        height: row.implicitHeight + 22
        radius: height / 2
        color: Theme.panel
        border.width: 1
        border.color: Theme.primaryAt(0.1)

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 9

            BusyIndicator {
                visible: HudController.spinning
                running: HudController.spinning
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Symbol {
                visible: !HudController.spinning
                name: HudController.symbol
                size: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label

                text: HudController.text
                width: Math.min(implicitWidth, 360 - 32 - 25)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                font.pointSize: 13
                font.weight: Font.DemiBold
                color: Theme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: HudController.text
}
