pragma ComponentBehavior: Bound

import QtQuick

// A spinner drawn in the text colour, so that it shows on light and dark alike: eight dots on a ring, fading
// behind the one in front, turning while `running`.
Item {
    id: root

    property real size: 16
    property color color: "black"
    property bool running: false

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.ignored: true

    Repeater {
        model: 8

        Rectangle {
            required property int index
            readonly property real angle: index * Math.PI / 4
            readonly property real dot: Math.max(2.5, root.size / 5)

            width: dot
            height: dot
            radius: dot / 2
            color: root.color
            opacity: 0.25 + 0.75 * index / 7
            x: root.size / 2 + (root.size / 2 - dot / 2) * Math.sin(angle) - dot / 2
            y: root.size / 2 - (root.size / 2 - dot / 2) * Math.cos(angle) - dot / 2
        }
    }

    RotationAnimator on rotation {
        running: root.running
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
    }
}
