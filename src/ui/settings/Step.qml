import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App

// A numbered step: the number, a title (rich text for its bold parts) and an optional detail line.
RowLayout {
    id: root

    property int number
    property string title
    property string detail
    property bool circled: false

    spacing: 8
    Layout.fillWidth: true

    Rectangle {
        visible: root.circled
        implicitWidth: 18
        implicitHeight: 18
        radius: 9
        color: Theme.primaryAt(0.15)
        Layout.alignment: Qt.AlignTop
        Label {
            anchors.centerIn: parent
            text: root.number
            font.pointSize: Theme.caption
            font.weight: Font.Bold
        }
    }
    Label {
        visible: !root.circled
        text: root.number + "."
        color: Theme.secondary
        Layout.alignment: Qt.AlignTop
    }
    ColumnLayout {
        spacing: 1
        Layout.fillWidth: true
        Label {
            text: root.title
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Caption {
            visible: root.detail !== ""
            text: root.detail
        }
    }
}
