import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// One prompt: its icon (a spinner while it runs), title and instruction, and its hot key, or the edit
// button under the pointer. A click runs it; a secondary click opens its menu.
AbstractButton {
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

    signal menuRequested(real x, real y)

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: dimmed ? 0.45 : 1
    padding: 0
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.description: SidebarViewModel.runHelp
    ToolTip.text: SidebarViewModel.runHelp
    ToolTip.visible: hovered && !dimmed
    ToolTip.delay: 900
    onClicked: SidebarViewModel.run(promptId)

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => row.menuRequested(point.position.x, point.position.y)
    }

    contentItem: RowLayout {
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

            Text {
                text: row.title
                font.pointSize: 13
                font.weight: Font.Medium
                color: Theme.primary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Text {
                text: row.instruction
                font.pointSize: 11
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

    background: Rectangle {
        radius: 9
        color: row.hovered || row.selected ? Theme.primaryAt(0.06) : "transparent"
        border.width: row.selected ? 1 : 0
        border.color: Theme.primaryAt(0.15)
    }
}
