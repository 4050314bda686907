import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// The brand, then (signed in) the tour, new prompt and settings buttons, and the button that hides the
// sidebar. Rows, not a layout: a layout here left the buttons that appear on sign-in at its corner.
Item {
    id: root

    property bool signedIn: false

    implicitHeight: 46

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 2
        spacing: 8

        LogoMark {
            size: 18
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: "Scrivlo"
            font.pointSize: Theme.headline
            font.weight: Font.DemiBold
            color: Theme.primary
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 2
        spacing: 8

        IconButton {
            visible: root.signedIn
            symbol: "questionmark"
            help: SidebarViewModel.tourLabel
            size: 26
            onClicked: SidebarViewModel.showTour()
        }
        IconButton {
            visible: root.signedIn
            objectName: "newPromptButton"
            symbol: "plus"
            help: SidebarViewModel.newPromptLabel
            size: 26
            onClicked: SidebarViewModel.newPrompt()
        }
        IconButton {
            visible: root.signedIn
            symbol: "gearshape"
            help: SidebarViewModel.settingsLabel
            size: 26
            onClicked: SidebarViewModel.openSettings()
        }
        IconButton {
            symbol: "xmark"
            help: SidebarController.hideLabel
            size: 26
            onClicked: SidebarController.hide()
        }
    }
}
