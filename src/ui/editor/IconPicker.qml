pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The icon grid under the icon button: six columns of the editor's icons; choosing one closes it.
Popup {
    id: root

    required property PromptEditor editor

    visible: editor.showIcons
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onClosed: root.editor.showIcons = false
    background: Rectangle {
        radius: 10
        color: Theme.background
        border.width: 1
        border.color: Theme.primaryAt(0.12)
    }

    GridLayout {
        columns: 6
        columnSpacing: 6
        rowSpacing: 6

        Repeater {
            model: root.editor.iconChoices

            delegate: AbstractButton {
                id: cell

                required property string name
                required property string label

                implicitWidth: 34
                implicitHeight: 34
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: label
                onClicked: root.editor.icon = name
                contentItem: Item {
                    Symbol {
                        anchors.centerIn: parent
                        name: cell.name
                        size: 14
                    }
                }
                background: Rectangle {
                    radius: 7
                    color: Theme.primaryAt(cell.name === root.editor.icon ? 0.15 : 0.04)
                    border.width: cell.visualFocus ? 1 : 0
                    border.color: Theme.primaryAt(0.4)
                }
            }
        }
    }
}
