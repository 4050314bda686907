import QtQuick

// A QR code with hard pixel edges at 120 × 120 on white, or a grey square when there is none.
Rectangle {
    id: root

    property alias text: code.source

    implicitWidth: 132
    implicitHeight: 132
    radius: 8
    color: "white"
    Accessible.role: Accessible.Graphic
    Accessible.name: "QR code of the setup page"

    Image {
        id: code
        anchors.centerIn: parent
        width: 120
        height: 120
        smooth: false
        mipmap: false
        fillMode: Image.Stretch
        cache: false
    }
    Rectangle {
        visible: code.status !== Image.Ready
        anchors.centerIn: parent
        width: 120
        height: 120
        color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
    }
}
