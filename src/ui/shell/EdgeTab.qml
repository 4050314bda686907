import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// One screen's edge tab: a sliver flat against the right edge with both left corners rounded and two marks,
// widening (with a chevron) while the pointer is on it. Pointer and drags go to its EdgeTabWindow.
Item {
    id: root

    required property EdgeTabWindow tab

    readonly property bool expanded: tab.expanded
    readonly property real bodyWidth: expanded ? 32 : 10
    readonly property real radius: expanded ? 10 : 4
    readonly property real inset: expanded ? 9 : 2.5
    readonly property real endGap: expanded ? 6 : 2
    readonly property real marksAlpha: expanded ? 0.85 : 0.55

    Item {
        id: body

        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 0.5
        anchors.bottomMargin: 0.5
        width: root.bodyWidth
        clip: true

        Behavior on width {
            NumberAnimation {
                duration: root.tab.animationMs
                easing.type: Easing.OutCubic
            }
        }

        // Wider than the body by the radius, so that its right corners lie beyond the screen edge.
        Rectangle {
            x: 0
            width: parent.width + root.radius + 1
            height: parent.height
            radius: root.radius
            color: Theme.panel
            border.width: 1
            border.color: Theme.primaryAt(root.expanded ? 0.18 : 0.14)
        }
        // The two marks, 14 above the bottom and 15.5 below the top.
        Rectangle {
            x: root.inset
            y: body.height - 14 - height
            width: Math.max(0, body.width - root.inset - root.endGap)
            height: 1.5
            color: Theme.primaryAt(root.marksAlpha)
        }
        Rectangle {
            x: root.inset
            y: 15.5 - height
            width: Math.max(0, body.width - root.inset - root.endGap)
            height: 1.5
            color: Theme.primaryAt(root.marksAlpha)
        }
        Symbol {
            visible: root.expanded
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 1
            name: "chevron.left"
            size: 12
            color: Theme.primaryAt(root.marksAlpha)
        }
    }

    MouseArea {
        anchors.fill: body
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.tab.pointerEntered()
        onExited: root.tab.pointerExited()
        onPressed: mouse => root.tab.press(mapToGlobal(mouse.x, mouse.y).y)
        onPositionChanged: mouse => {
            if (pressed)
                root.tab.move(mapToGlobal(mouse.x, mouse.y).y);
        }
        onReleased: root.tab.release()
    }

    Accessible.role: Accessible.Button
    Accessible.name: tab.label
    Accessible.description: tab.help
    Accessible.onPressAction: tab.activate()
}
