import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App

// The AI in use and what is left of today's free runs; a click opens the settings at the AI model.
AbstractButton {
    id: root

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 34
    Accessible.role: Accessible.Button
    Accessible.name: SidebarViewModel.footerSource + ", " + SidebarViewModel.footerStatus
    Accessible.description: SidebarViewModel.footerHelp
    ToolTip.text: SidebarViewModel.footerHelp
    ToolTip.visible: hovered
    ToolTip.delay: 600
    onClicked: SidebarViewModel.openAiSettings()

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.primaryAt(0.08 * 0.6)
    }

    contentItem: Item {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 6

            Rectangle {
                implicitWidth: 6
                implicitHeight: 6
                radius: 3
                color: "#34c759"
            }
            Text {
                text: SidebarViewModel.footerSource
                font.pointSize: Theme.caption
                font.weight: Font.Medium
                color: Theme.primary
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.rightMargin: 6 // never touching the status, however long the name
            }
            Text {
                text: SidebarViewModel.footerStatus
                font.pointSize: Theme.caption
                color: Theme.secondary
            }
        }
    }

    background: Rectangle {
        color: root.hovered || root.visualFocus ? Theme.primaryAt(0.04) : "transparent"
        radius: 12
    }
}
