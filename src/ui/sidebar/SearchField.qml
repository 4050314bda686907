import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The search over the prompts, bound to the model's search text. It takes the keyboard only while used;
// the arrow keys move through the list, Enter runs the selected prompt, Escape clears and then hides.
Rectangle {
    id: root

    implicitHeight: row.implicitHeight + 14
    radius: 9
    color: Theme.primaryAt(0.06)
    border.width: field.activeFocus ? 1 : 0
    border.color: Theme.primaryAt(0.3)

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6

        Symbol {
            name: "magnifyingglass"
            size: 13
            color: Theme.secondary
        }
        TextField {
            id: field

            objectName: "searchField"
            text: AppModel.search
            onTextEdited: AppModel.search = text
            placeholderText: SidebarViewModel.searchLabel
            placeholderTextColor: Theme.tertiary
            color: Theme.primary
            font.pointSize: Theme.body
            padding: 0
            topPadding: 7
            bottomPadding: 7
            selectByMouse: true
            background: null
            Layout.fillWidth: true
            Accessible.name: SidebarViewModel.searchLabel
            onPressed: SidebarController.setTyping(true)
            onActiveFocusChanged: SidebarController.setTyping(activeFocus)
            Keys.onUpPressed: SidebarViewModel.moveSelection(-1)
            Keys.onDownPressed: SidebarViewModel.moveSelection(1)
            Keys.onReturnPressed: SidebarViewModel.runSelected()
            Keys.onEnterPressed: SidebarViewModel.runSelected()
            Keys.onEscapePressed: SidebarViewModel.escape()
        }
        IconButton {
            visible: SidebarViewModel.searching
            symbol: "xmark.circle.fill"
            help: SidebarViewModel.clearSearchLabel
            size: 20
            tint: Theme.secondary
            focusPolicy: Qt.NoFocus
            onClicked: SidebarViewModel.clearSearch()
        }
    }
}
