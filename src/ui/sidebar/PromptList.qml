pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The searched prompts, a spinner while the first sync runs with nothing cached, or the empty state; each
// row's menu, and the confirmation before a prompt is deleted.
Item {
    id: root

    implicitHeight: 200

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: SidebarViewModel.listState === SidebarViewModel.Loading
    }

    ListView {
        id: list

        objectName: "promptList"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.bottomMargin: 8
        visible: SidebarViewModel.listState === SidebarViewModel.Prompts
        model: SidebarViewModel.prompts
        clip: true
        spacing: 2
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: SidebarViewModel.selectedRow
        highlightFollowsCurrentItem: false
        // The keyboard's row stays in view.
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        Accessible.role: Accessible.List
        Accessible.name: "Prompts"

        // The saved prompts, when the account's list could not be fetched: said, with a way to try again.
        header: RowLayout {
            width: list.width
            height: SidebarViewModel.staleNote === "" ? 0 : implicitHeight + 6
            visible: SidebarViewModel.staleNote !== ""
            spacing: 6

            Text {
                objectName: "staleNote"
                text: SidebarViewModel.staleNote
                font.pointSize: 11
                color: Theme.secondary
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
            }
            SoftButton {
                text: SidebarViewModel.retryLabel
                onClicked: SidebarViewModel.retry()
            }
        }

        delegate: PromptRow {
            id: row
            width: ListView.view.width
            selected: index === list.currentIndex
            onMenuRequested: (x, y) => menu.openFor(row, row.promptId, row.canMoveUp, row.canMoveDown, x, y)
        }

        Text {
            visible: SidebarViewModel.noMatchText !== ""
            y: 20
            width: parent.width
            text: SidebarViewModel.noMatchText
            font.pointSize: 12
            color: Theme.secondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 10
        visible: SidebarViewModel.listState === SidebarViewModel.Empty

        Symbol {
            name: "text.badge.plus"
            size: 28
            color: Theme.secondary
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: SidebarViewModel.emptyTitle
            font.pointSize: 13
            font.weight: Font.Medium
            color: Theme.primary
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: SidebarViewModel.emptyDetail
            font.pointSize: 12
            color: Theme.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        PrimaryButton {
            text: SidebarViewModel.newPromptLabel
            onClicked: SidebarViewModel.newPrompt()
            Layout.alignment: Qt.AlignHCenter
        }
        SoftButton {
            visible: SidebarViewModel.offersRetry
            text: SidebarViewModel.retryLabel
            onClicked: SidebarViewModel.retry()
            Layout.alignment: Qt.AlignHCenter
        }
    }

    PromptMenu {
        id: menu
    }

    ConfirmDialog {
        title: SidebarViewModel.deleteTitle
        message: SidebarViewModel.deleteMessage
        visible: SidebarViewModel.deletePending
        onConfirmed: SidebarViewModel.confirmDelete()
        onDismissed: SidebarViewModel.cancelDelete()
        // The panel takes the keyboard for the dialog's buttons while it shows.
        onAboutToShow: SidebarController.setTyping(true)
        onOpened: SidebarController.setTyping(true)
        onClosed: SidebarController.setTyping(false)
    }
}
