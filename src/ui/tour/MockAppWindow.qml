import QtQuick
import Scrivlo.App

// The pictured app window of the select-and-click demonstration: its title bar with the app's icon (when
// the app is installed) and name, and the example's text, highlighted as far as `sweep` and swapped for
// the result once `replaced`.
Rectangle {
    id: root

    property demoExample example
    property real sweep: 0
    property bool replaced: false
    property int motion: 300
    // A new example or the swap to the result fades the text in, rather than changing it in place.
    readonly property string textKey: root.example.before + "|" + root.replaced

    radius: 12
    color: Qt.tint(Theme.background, Theme.primaryAt(0.03))
    border.width: 1
    border.color: Theme.primaryAt(0.08)

    onTextKeyChanged: fadeIn.restart()

    Row {
        id: titleBar
        x: 12
        height: 30
        spacing: 5

        Repeater {
            model: 3
            delegate: Rectangle {
                width: 9
                height: 9
                radius: 4.5
                color: Theme.primaryAt(0.15)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Item {
            width: 6
            height: 1
        }
        Image {
            visible: root.example.iconSource !== ""
            source: root.example.iconSource
            width: 14
            height: 14
            sourceSize.width: 28
            sourceSize.height: 28
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.example.app
            font.pointSize: Theme.caption
            font.weight: Font.Medium
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
    Rectangle {
        y: titleBar.height
        width: parent.width
        height: 1
        color: Theme.primaryAt(0.08)
    }
    Item {
        x: 22
        y: titleBar.height + 18
        width: 300
        height: body.contentHeight

        Rectangle {
            width: root.sweep * body.contentWidth
            height: body.contentHeight
            radius: 3
            color: Qt.rgba(Theme.highlight.r, Theme.highlight.g, Theme.highlight.b, 0.28)
        }
        Text {
            id: body
            width: 300
            text: root.replaced ? root.example.after : root.example.before
            font.pointSize: Theme.title3
            wrapMode: Text.Wrap
            color: Theme.primary
            Accessible.ignored: true

            NumberAnimation on opacity {
                id: fadeIn
                from: 0
                to: 1
                duration: root.motion
                easing.type: Easing.InOutQuad
            }
        }
    }
}
