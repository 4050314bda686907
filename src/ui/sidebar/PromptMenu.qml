import QtQuick
import QtQuick.Controls
import Scrivlo.App

// A prompt row's menu: run, edit, duplicate, move up and down (only on the whole list), delete. It takes
// the keyboard while open, and gives it back to the user's application after.
Menu {
    id: menu

    // Both: the search field may give up the keyboard as the menu takes it.
    onAboutToShow: SidebarController.setTyping(true)
    onOpened: SidebarController.setTyping(true)
    onClosed: SidebarController.setTyping(false)

    readonly property string promptId: SidebarViewModel.menuPromptId

    // The menu of the row `item` showing `id`, opened at `x`, `y` in the row.
    function openFor(item: Item, id: string, x: real, y: real) {
        SidebarViewModel.openMenu(id);
        menu.popup(item, x, y);
    }

    MenuItem {
        text: "Run"
        onTriggered: SidebarViewModel.run(menu.promptId)
    }
    MenuItem {
        text: "Edit…"
        onTriggered: SidebarViewModel.edit(menu.promptId)
    }
    MenuItem {
        text: "Duplicate"
        onTriggered: SidebarViewModel.duplicate(menu.promptId)
    }
    MenuSeparator {}
    MenuItem {
        text: "Move Up"
        enabled: SidebarViewModel.menuCanMoveUp
        onTriggered: SidebarViewModel.move(menu.promptId, -1)
    }
    MenuItem {
        text: "Move Down"
        enabled: SidebarViewModel.menuCanMoveDown
        onTriggered: SidebarViewModel.move(menu.promptId, 1)
    }
    MenuSeparator {}
    MenuItem {
        text: "Delete…"
        palette.windowText: Theme.red
        onTriggered: SidebarViewModel.requestDelete(menu.promptId)
    }
}
