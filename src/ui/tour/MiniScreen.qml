import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// A miniature screen with a tray bar and the edge tab, which keeps swelling and shrinking while it is shown
// (paused while the window is minimised or hidden).
Rectangle {
    id: root

    property real glow
    readonly property bool onScreen: root.visible && root.Window.visibility !== Window.Minimized
                                     && root.Window.visibility !== Window.Hidden

    implicitWidth: 300
    implicitHeight: 190
    radius: 12
    clip: true
    Accessible.ignored: true
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.tint(Theme.background, Theme.primaryAt(0.06)) }
        GradientStop { position: 1; color: Qt.tint(Theme.background, Theme.primaryAt(0.12)) }
    }

    SequentialAnimation on glow {
        running: true
        paused: !root.onScreen
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1200; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1200; easing.type: Easing.InOutQuad }
    }

    Item { // the bar's own top corners follow the screen's, which clipping alone would leave square
        width: parent.width
        height: 18
        clip: true

        Rectangle {
            width: parent.width
            height: 18 + root.radius
            radius: root.radius
            color: Theme.primaryAt(0.07)
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LogoMark {
                size: 12
                opacity: 0.9
                anchors.verticalCenter: parent.verticalCenter
            }
            Symbol {
                name: "wifi"
                size: 9
                anchors.verticalCenter: parent.verticalCenter
            }
            Symbol {
                name: "battery.75percent"
                size: 10
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Rectangle {
        y: 78
        width: 7 + 9 * root.glow
        x: parent.width - width
        height: 52
        radius: 5
        opacity: 0.55 + 0.45 * root.glow
        color: Qt.tint(Theme.background, Theme.primaryAt(0.12))
        border.width: 1
        border.color: Theme.primaryAt(0.3)
    }
}
