import QtQuick
import Scrivlo.App

// One key-cap label, such as "Ctrl Alt Space": 11 pt medium on the text colour at 7 %.
Rectangle {
    id: root

    property alias keys: label.text

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 5
    color: Theme.primaryAt(0.07)

    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        id: label
        anchors.centerIn: parent
        font.pointSize: Theme.caption
        font.weight: Font.Medium
        color: Theme.primary
    }
}
