pragma ComponentBehavior: Bound

import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// The numbered captions under the select-and-click demonstration; `active` is the caption of the current
// phase (1 to 3), or 0 while idle.
Row {
    id: root

    property int active: 0

    spacing: 10

    component Caption: Rectangle {
        id: caption
        property int number
        property string text
        readonly property bool on: root.active === number

        width: content.implicitWidth + 20
        height: content.implicitHeight + 10
        radius: height / 2
        color: on ? Theme.primaryAt(0.07) : "transparent"
        anchors.verticalCenter: parent.verticalCenter

        Behavior on color {
            ColorAnimation { duration: 200; easing.type: Easing.OutQuad }
        }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 7
            Rectangle {
                width: 20
                height: 20
                radius: 10
                color: caption.on ? Theme.primary : Theme.primaryAt(0.08)
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    Accessible.ignored: true
                    anchors.centerIn: parent
                    text: caption.number
                    font.pointSize: Theme.caption
                    font.bold: true
                    color: caption.on ? Theme.background : Theme.secondary
                }
            }
            Text {
                Accessible.ignored: true
                text: caption.text
                font.pointSize: Theme.body
                font.weight: caption.on ? Font.DemiBold : Font.Normal
                color: caption.on ? Theme.primary : Theme.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Caption {
        number: 1
        text: "Select the text"
    }
    Symbol {
        name: "chevron.right"
        color: Theme.tertiary
        anchors.verticalCenter: parent.verticalCenter
    }
    Caption {
        number: 2
        text: "Click a prompt"
    }
    Symbol {
        name: "chevron.right"
        color: Theme.tertiary
        anchors.verticalCenter: parent.verticalCenter
    }
    Caption {
        number: 3
        text: "Done: it's replaced"
    }
}
