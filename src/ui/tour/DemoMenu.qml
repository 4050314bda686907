pragma ComponentBehavior: Bound

import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// The pictured Scrivlo menu of the demonstrations: the brand, then the five demo rows (pictures only, not the
// user's prompts). `highlighted` is the row lit as if under the pointer, or -1.
Column {
    id: root

    property real rowHeight: 30
    property real symbolSize: 11
    property real symbolColumn: 14
    property real titleSize: 11.5
    property real rowRadius: 7
    property real rowOpacity: 0.04
    property real headerHeight: 28
    property real logoSpacing: 6
    property int highlighted: -1

    spacing: 4

    Row {
        height: root.headerHeight + 2 // the rows start 34 pt down
        spacing: root.logoSpacing

        LogoMark {
            size: root.headerHeight * 0.5
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            Accessible.ignored: true
            text: "Scrivlo"
            font.pixelSize: Math.round(root.titleSize)
            font.weight: Font.DemiBold
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Repeater {
        model: TourContent.demoRows
        delegate: Rectangle {
            id: row
            required property tourLine modelData
            required property int index
            width: root.width
            height: root.rowHeight
            radius: root.rowRadius
            color: Theme.primaryAt(row.index === root.highlighted ? 0.14 : root.rowOpacity)

            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                Item {
                    width: root.symbolColumn
                    height: root.symbolSize
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol {
                        name: row.modelData.symbol
                        size: root.symbolSize
                    }
                }
                Text {
                    Accessible.ignored: true
                    text: row.modelData.title
                    font.pixelSize: Math.round(root.titleSize)
                    color: Theme.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
