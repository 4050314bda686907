import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The bubble beside a fresh selection: a round button with the brand mark and, once it is clicked, the menu
// of the first prompts and "All prompts…". Its window never takes the keyboard.
Item {
    id: root

    HoverHandler {
        onHoveredChanged: hovered ? SelectionButton.pointerEntered() : SelectionButton.pointerExited()
    }

    AbstractButton {
        id: button

        visible: !SelectionButton.expanded
        anchors.fill: parent
        focusPolicy: Qt.NoFocus
        text: SelectionButton.buttonLabel
        Accessible.name: text
        Accessible.description: text
        onClicked: SelectionButton.expand()

        background: Rectangle {
            radius: width / 2
            color: Theme.panel
            border.width: 1
            border.color: Theme.primaryAt(0.15)
        }
        contentItem: Item {
            LogoMark {
                anchors.centerIn: parent
                size: 16
            }
        }
    }

    PanelBackground {
        visible: SelectionButton.expanded
        anchors.fill: parent
        padding: 6

        contentItem: ColumnLayout {
            spacing: 0

            RowLayout {
                Layout.leftMargin: 8
                Layout.bottomMargin: 2
                spacing: 6

                LogoMark {
                    size: 14
                }
                Text {
                    text: "Scrivlo"
                    font.pointSize: Theme.caption
                    font.weight: Font.DemiBold
                    color: Theme.primary
                    Layout.fillWidth: true
                }
                IconButton {
                    symbol: "xmark"
                    help: SelectionButton.closeLabel
                    size: 22
                    tint: Theme.primaryAt(0.55)
                    focusPolicy: Qt.NoFocus
                    onClicked: SelectionButton.hide()
                }
            }
            Repeater {
                model: SelectionButton.menu

                delegate: MenuRow {
                    required property var model

                    Layout.fillWidth: true
                    symbol: model.symbol
                    text: model.title
                    onClicked: SelectionButton.runPrompt(model.promptId)
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 3
                Layout.bottomMargin: 3
                implicitHeight: 1
                color: Theme.primaryAt(0.12)
            }
            MenuRow {
                Layout.fillWidth: true
                symbol: "sidebar.right"
                text: SelectionButton.allPromptsLabel
                onClicked: SelectionButton.openSidebar()
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
