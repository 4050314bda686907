import QtQuick
import Scrivlo.App

// The brand mark: a rounded upright bar, 0.42 of `size` wide, with two stripes of the background colour
// 0.11 of `size` in from its ends, each max(0.06 size, 1) high.
Item {
    id: root

    property real size: 44
    property color color: Theme.primary
    property color stripeColor: Theme.background

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Scrivlo"

    Rectangle {
        id: bar
        width: root.size * 0.42
        height: root.size
        anchors.centerIn: parent
        radius: root.size * 0.08
        color: root.color

        readonly property real stripe: Math.max(root.size * 0.06, 1)

        Rectangle {
            objectName: "topStripe"
            width: parent.width
            height: bar.stripe
            y: root.size * 0.11
            color: root.stripeColor
        }
        Rectangle {
            objectName: "bottomStripe"
            width: parent.width
            height: bar.stripe
            y: root.size - root.size * 0.11 - bar.stripe
            color: root.stripeColor
        }
    }
}
