pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Scrivlo.App

// Thirty daily bars of the chosen measure, a grid line and date under every seventh day, and a tool tip
// per day. Plain Quick items: thirty rectangles cost far less than a chart module for this.
Item {
    id: root

    readonly property int axisHeight: 16
    readonly property real plotHeight: height - axisHeight
    readonly property real slot: width / Math.max(1, bars.count)
    readonly property color ink: Theme.primary

    Accessible.role: Accessible.Chart
    Accessible.name: "Last 30 days"

    Label {
        text: StatsController.axisMaxText
        font.pointSize: Theme.mini
        color: Theme.secondary
        anchors.right: parent.right
        y: -2
    }
    Rectangle {
        width: parent.width
        height: 1
        y: root.plotHeight
        color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.2)
    }

    Repeater {
        id: bars
        model: StatsController.days
        delegate: Item {
            id: day
            required property int index
            required property real fraction
            required property string axisLabel
            required property string toolTip

            x: index * root.slot
            width: root.slot
            height: root.height
            Accessible.role: Accessible.Graphic
            Accessible.name: toolTip

            Rectangle {
                visible: day.axisLabel !== ""
                x: parent.width / 2
                width: 1
                height: root.plotHeight
                color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.08)
            }
            Rectangle {
                x: 2
                width: parent.width - 4
                height: Math.max(day.fraction > 0 ? 2 : 0, day.fraction * (root.plotHeight - 14))
                y: root.plotHeight - height
                radius: 3
                color: Theme.primaryAt(0.85)
            }
            Label {
                visible: day.axisLabel !== ""
                text: day.axisLabel
                font.pointSize: Theme.mini
                color: Theme.secondary
                anchors.horizontalCenter: parent.horizontalCenter
                y: root.plotHeight + 2
            }
            HoverHandler {
                id: hover
            }
            ToolTip.visible: hover.hovered
            ToolTip.text: day.toolTip
            ToolTip.delay: 200
        }
    }
}
