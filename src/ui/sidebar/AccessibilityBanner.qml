import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// Shown while Scrivlo may not read other applications' selections: the way to allow it.
Rectangle {
    id: root

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.12)

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Symbol {
                name: "hand.raised.fill"
                size: 13
                color: Theme.orange
                Layout.alignment: Qt.AlignTop
            }
            Text {
                text: SidebarViewModel.bannerText
                font.pointSize: Theme.subhead
                color: Theme.primary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        PrimaryButton {
            text: SidebarViewModel.bannerButton
            onClicked: SidebarViewModel.allowAccess()
        }
        Text {
            text: SidebarViewModel.bannerHint
            font.pointSize: Theme.caption
            color: Theme.secondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
