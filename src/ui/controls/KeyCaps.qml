import QtQuick

// One key-cap label, such as "Ctrl Alt Space".
Rectangle {
    id: root

    property alias keys: label.text
    property color primary: palette.windowText

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 5
    color: Qt.rgba(primary.r, primary.g, primary.b, 0.07)

    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 11
        font.weight: Font.Medium
        color: root.primary
    }
}
