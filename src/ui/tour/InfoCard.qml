import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// A symbol beside or above a title and a line of text on a faint rounded card: the welcome step's benefits
// and the done step's tips.
Rectangle {
    id: root

    property string symbol
    property string title
    property string text
    property bool stacked: false // symbol above the words (benefits) or beside them (tips)
    property real symbolSize: stacked ? 20 : 16
    property real titleSize: stacked ? 15 : 13.5
    property real textSize: stacked ? 12.5 : 12
    property real minimumHeight: stacked ? 120 : 78

    implicitHeight: Math.max(minimumHeight, layout.implicitHeight + 2 * layout.anchors.margins)
    radius: stacked ? 14 : 12
    color: Theme.primaryAt(0.04)
    Accessible.role: Accessible.StaticText
    Accessible.name: root.title
    Accessible.description: root.text

    GridLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: root.stacked ? 16 : 14
        columns: root.stacked ? 1 : 2
        rowSpacing: 8
        columnSpacing: 0

        Item {
            implicitWidth: root.stacked ? root.symbolSize : 22
            implicitHeight: root.symbolSize
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft

            Symbol {
                name: root.symbol
                size: root.symbolSize
            }
        }
        ColumnLayout {
            spacing: root.stacked ? 8 : 3
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop

            Text {
                text: root.title
                font.pixelSize: Math.round(root.titleSize)
                font.weight: Font.DemiBold
                color: Theme.primary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                text: root.text
                font.pixelSize: Math.round(root.textSize)
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
