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
        // No pooled rows: a deleted prompt's row stayed in the pool, still showing on the accessibility bus.
        reuseItems: false
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: "Prompts"

        // The keyboard's row stays in view, and keeps the focus when the arrows moved it.
        Connections {
            target: SidebarViewModel
            function onSelectionChanged() {
                const row = SidebarViewModel.selectedRow;
                if (row < 0)
                    return;
                const hadFocus = list.activeFocus;
                list.positionViewAtIndex(row, ListView.Contain);
                const item = list.itemAtIndex(row);
                if (hadFocus && item)
                    item.forceActiveFocus(Qt.TabFocusReason);
            }
        }

        // The saved prompts, when the account's list could not be fetched: said, with a way to try again.
        header: RowLayout {
            width: list.width
            height: SidebarViewModel.staleNote === "" ? 0 : implicitHeight + 6
            visible: SidebarViewModel.staleNote !== ""
            spacing: 6

            Text {
                objectName: "staleNote"
                text: SidebarViewModel.staleNote
                font.pointSize: Theme.caption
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
            selected: index === SidebarViewModel.selectedRow
            tabStop: index === Math.max(0, SidebarViewModel.selectedRow)
            onMenuRequested: (x, y) => menu.openFor(row, row.promptId, x, y)
            onStepRequested: (step) => SidebarViewModel.moveSelection(step)
        }

        Text {
            visible: SidebarViewModel.noMatchText !== ""
            y: 20
            width: parent.width
            text: SidebarViewModel.noMatchText
            font.pointSize: Theme.subhead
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
            font.pointSize: Theme.body
            font.weight: Font.Medium
            color: Theme.primary
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: SidebarViewModel.emptyDetail
            font.pointSize: Theme.subhead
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
