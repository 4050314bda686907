import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The signed-in sidebar: the accessibility banner and the welcome card when due, the search, the prompts,
// the cards and the footer.
ColumnLayout {
    id: root

    spacing: 0

    AccessibilityBanner {
        visible: SidebarViewModel.bannerShown
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
    }
    WelcomeCard {
        visible: SidebarViewModel.welcomeShown
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
    }
    SearchField {
        id: search
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
    }
    PromptList {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
    ColumnLayout {
        spacing: 8
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 8

        DropBox {
            Layout.fillWidth: true
        }
        NoticeCard {
            Layout.fillWidth: true
        }
        ResultCard {
            Layout.fillWidth: true
        }
        ScratchPad {
            Layout.fillWidth: true
        }
    }
    SidebarFooter {
        Layout.fillWidth: true
    }
}
