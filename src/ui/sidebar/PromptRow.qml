import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// One prompt: its icon (a spinner while it runs), title and instruction, and its hot key, or the edit
// button under the pointer. A primary click, Space or Enter runs it; a secondary click, a long press, the
// menu key or Shift+F10 open its menu and run nothing. The list is one stop for Tab: its selected row,
// else its first; the arrow keys move between rows. Each button's tap is its own handler's: a row that took
// any button's press and release as a click ran its prompt on a secondary click. A plain item, so that the
// accessibility bus hears it as the list item it is (a control names its own role).
Item {
    id: row

    required property int index
    required property string promptId
    required property string title
    required property string instruction
    required property string symbol
    required property string hotKeyLabel
    required property bool running
    required property bool dimmed
    required property bool canMoveUp
    required property bool canMoveDown
    property bool selected: false
    property bool tabStop: false
    readonly property bool hovered: hover.hovered

    signal menuRequested(real x, real y)
    signal stepRequested(int step)

    implicitHeight: content.implicitHeight + 12
    activeFocusOnTab: tabStop
    opacity: dimmed ? 0.45 : 1
    Accessible.role: Accessible.ListItem
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.name: title
    Accessible.description: SidebarViewModel.runHelp
    ToolTip.text: SidebarViewModel.runHelp
    ToolTip.visible: hovered && !dimmed
    ToolTip.delay: 900
    Accessible.onPressAction: SidebarViewModel.run(promptId)
    onActiveFocusChanged: if (activeFocus) SidebarViewModel.select(index)
    Keys.onUpPressed: row.stepRequested(-1)
    Keys.onDownPressed: row.stepRequested(1)
    Keys.onSpacePressed: SidebarViewModel.run(promptId)
    Keys.onReturnPressed: SidebarViewModel.run(promptId)
    Keys.onEnterPressed: SidebarViewModel.run(promptId)
    Keys.onMenuPressed: row.menuRequested(row.width / 2, row.height / 2)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            row.menuRequested(row.width / 2, row.height / 2);
            event.accepted = true;
        }
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: SidebarViewModel.run(row.promptId)
        onLongPressed: row.menuRequested(point.position.x, point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => row.menuRequested(point.position.x, point.position.y)
    }

    // Under the content: the hover fill and the keyboard's frame.
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: row.hovered || row.selected ? Theme.primaryAt(0.06) : "transparent"
        border.width: row.selected || row.activeFocus ? 1 : 0
        border.color: Theme.primaryAt(0.15)
    }

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 10

        Rectangle {
            implicitWidth: 30
            implicitHeight: 30
            radius: 7
            color: Theme.primaryAt(row.hovered ? 0.1 : 0.06)

            // Made only while it runs: five hundred rows need no spinners.
            Loader {
                anchors.centerIn: parent
                active: row.running
                sourceComponent: BusyIndicator {
                    width: 24
                    height: 24
                    running: true
                }
            }
            Symbol {
                anchors.centerIn: parent
                visible: !row.running
                name: row.symbol
                size: 13
            }
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true

            // Left-aligned whatever script a title starts with, like every other row.
            Text {
                text: row.title
                horizontalAlignment: Text.AlignLeft
                font.pointSize: Theme.body
                font.weight: Font.Medium
                color: Theme.primary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Text {
                text: row.instruction
                horizontalAlignment: Text.AlignLeft
                font.pointSize: Theme.caption
                color: Theme.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                Layout.fillWidth: true
            }
        }
        PromptRowEnd {
            hotKeyLabel: row.hotKeyLabel
            promptId: row.promptId
            editing: row.hovered && !row.running
        }
    }
}
