import QtQuick
import Scrivlo.App

// The user's installed apps: each icon at 38 pt over its name, in 52 pt wide columns 14 pt apart.
Row {
    id: root

    property var apps: []

    spacing: 14

    Repeater {
        model: root.apps
        delegate: Column {
            id: app
            required property tourLine modelData
            width: 52
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: app.modelData.title

            Image {
                source: app.modelData.iconSource
                width: 38
                height: 38
                sourceSize.width: 76
                sourceSize.height: 76
                smooth: true
                asynchronous: true
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                text: app.modelData.title
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.pointSize: Theme.mini
                color: Theme.secondary
            }
        }
    }
}
