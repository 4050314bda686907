import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App

// One group of a settings pane: an optional header over a softly tinted box holding the rows.
ColumnLayout {
    id: root

    property string title
    default property alias rows: box.data

    spacing: 6
    Layout.fillWidth: true

    Label {
        visible: root.title !== ""
        text: root.title
        font.pointSize: Theme.body
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 24
        radius: 8
        color: Theme.primaryAt(0.04)
        border.width: 1
        border.color: Theme.primaryAt(0.08)

        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
        }
    }
}
