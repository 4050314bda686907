import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The brand, then (signed in) the tour, new prompt and settings buttons, and the button that hides the
// sidebar.
RowLayout {
    id: root

    property bool signedIn: false

    spacing: 8

    LogoMark {
        size: 18
        Layout.leftMargin: 16
        Layout.topMargin: 12
        Layout.bottomMargin: 8
    }
    Text {
        text: "Scrivlo"
        font.pointSize: 14
        font.weight: Font.DemiBold
        color: Theme.primary
        Layout.fillWidth: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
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
        Layout.rightMargin: 10
    }
}
