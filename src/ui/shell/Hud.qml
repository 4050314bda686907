import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// The heads-up capsule: a spinner or a symbol, and at most two lines of text. Its size is plain arithmetic on
// the text's own size, never a positioner's (those settle a frame later), so that the controller reads the
// size of this message, not of the last one. On a plain X server, which shows a see-through window's clear
// parts black, the capsule stands on a card of the window colour.
Item {
    id: root

    readonly property int iconSize: 16
    readonly property int gap: 9
    readonly property int maxWidth: 360

    implicitWidth: capsule.width + 16
    implicitHeight: capsule.height + 16

    Rectangle {
        anchors.fill: parent
        visible: !Theme.translucent
        color: Theme.background
        border.width: 1
        border.color: Theme.primaryAt(0.15)
    }

    Rectangle {
        id: capsule

        anchors.centerIn: parent
        width: Math.ceil(Math.min(root.maxWidth, 32 + root.iconSize + root.gap + label.implicitWidth))
        height: Math.ceil(Math.max(root.iconSize, label.height) + 22)
        radius: height / 2
        color: Theme.translucent ? Theme.panel : Qt.tint(Theme.background, Theme.primaryAt(0.06))
        border.width: 1
        border.color: Theme.primaryAt(0.1)

        HudSpinner {
            objectName: "hudSpinner"
            visible: HudController.spinning
            running: HudController.spinning && root.visible
            size: root.iconSize
            color: Theme.primary
            x: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: !HudController.spinning
            name: HudController.symbol
            size: root.iconSize
            x: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label

            objectName: "hudText"
            x: 16 + root.iconSize + root.gap
            width: capsule.width - 32 - root.iconSize - root.gap
            anchors.verticalCenter: parent.verticalCenter
            text: HudController.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            // 13 pixels as the capsule's 360 were laid out for: in points (17 pixels here) a two-line error
            // needed three.
            font.pointSize: Theme.body
            font.weight: Font.DemiBold
            color: Theme.primary
        }
    }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: HudController.text
}
