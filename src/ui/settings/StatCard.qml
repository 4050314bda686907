import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// One figure of the Stats pane: its last seven days large, its last thirty below.
Rectangle {
    id: root

    property string title
    property string symbol
    property string week
    property string month

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: Theme.primaryAt(0.04)
    Accessible.role: Accessible.StaticText
    Accessible.name: root.title + ": " + root.week + " in the last 7 days, " + root.month + " in the last 30 days"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        RowLayout {
            spacing: 4
            Symbol {
                name: root.symbol
                size: 12
                color: Theme.secondary
            }
            Label {
                text: root.title
                font.pointSize: Theme.subhead
                font.weight: Font.Medium
                color: Theme.secondary
            }
        }
        Label {
            text: root.week
            font.pointSize: Theme.display
            font.weight: Font.DemiBold
        }
        Label {
            text: "Last 7 days"
            font.pointSize: Theme.caption
            color: Theme.secondary
        }
        RowLayout {
            Label {
                text: "Last 30 days"
                font.pointSize: Theme.caption
                color: Theme.secondary
            }
            Label {
                text: root.month
                font.pointSize: Theme.subhead
                font.weight: Font.DemiBold
            }
        }
    }
}
