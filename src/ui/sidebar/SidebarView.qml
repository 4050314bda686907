import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The signed-in sidebar: the accessibility banner and the welcome card when due, the search, the prompts,
// the cards and the footer.
ColumnLayout {
    id: root

    spacing: 0
    // Escape on any of the sidebar's controls does what it does in the search field.
    Keys.onEscapePressed: SidebarViewModel.escape()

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
        // Four rows stay in view however many cards are open; the cards scroll instead.
        Layout.minimumHeight: 4 * 46 + 8
    }
    Flickable {
        id: cards

        // Scrolls so that a card that just appeared is in view, the whole of it when it fits; once the
        // layout has placed it.
        function reveal(item: Item) {
            revealTimer.item = item;
            revealTimer.restart();
        }

        contentWidth: width
        contentHeight: cardColumn.implicitHeight + 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Filling, so that it may shrink below its content when space is short (a layout holds an item that
        // does not fill at its preferred height), but never taller than its content.
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: contentHeight
        Layout.maximumHeight: contentHeight
        Layout.minimumHeight: Math.min(contentHeight, 120)
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: cardColumn

            x: 12
            width: cards.width - 24
            spacing: 8

            DropBox {
                id: dropBox
                Layout.fillWidth: true
            }
            NoticeCard {
                Layout.fillWidth: true
            }
            ResultCard {
                id: result
                Layout.fillWidth: true
                onShownChanged: if (shown) cards.reveal(result)
            }
        }

        Timer {
            id: revealTimer

            property Item item

            interval: 0
            onTriggered: {
                if (!item || !item.visible)
                    return;
                const top = item.mapToItem(cardColumn, 0, 0).y;
                const bottom = Math.min(top + item.height, top + cards.height);
                if (bottom > cards.contentY + cards.height)
                    cards.contentY = Math.min(cards.contentHeight - cards.height, bottom - cards.height);
                if (top < cards.contentY)
                    cards.contentY = top;
            }
        }
        Connections {
            target: DropBoxController
            function onOutputChanged() {
                if (DropBoxController.hasOutput)
                    cards.reveal(dropBox);
            }
        }
    }
    ScratchPad {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
    }
    SidebarFooter {
        Layout.fillWidth: true
    }
}
