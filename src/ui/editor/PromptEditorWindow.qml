import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The prompt editor: icon, name and instruction of a draft that is saved only by the primary button (or
// Return); Escape and "Cancel" close it unsaved. The rules and the words are the editor's (C++).
Pane {
    id: root

    required property PromptEditor editor

    width: 480
    height: implicitHeight
    padding: 24
    palette.window: Theme.background
    palette.windowText: Theme.primary
    palette.text: Theme.primary
    palette.base: Theme.background
    palette.button: Qt.tint(Theme.background, Theme.primaryAt(0.08))
    palette.buttonText: Theme.primary
    palette.placeholderText: Theme.tertiary
    palette.toolTipBase: Theme.background
    palette.toolTipText: Theme.primary
    background: Rectangle {
        color: Theme.background
    }

    Shortcut {
        sequence: "Escape"
        enabled: !iconPicker.opened && !confirmation.opened
        onActivated: root.editor.cancel()
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        onActivated: root.editor.save()
    }
    Keys.onReturnPressed: root.editor.save()
    Keys.onEnterPressed: root.editor.save()

    component Caption: Text {
        font.pointSize: 12
        font.weight: Font.Medium
        color: Theme.secondary
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 18

        Text {
            text: root.editor.heading
            font.pointSize: 18
            font.weight: Font.DemiBold
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 6

                Caption {
                    text: root.editor.iconLabel
                }
                AbstractButton {
                    id: iconButton

                    objectName: "iconButton"
                    implicitWidth: 40
                    implicitHeight: 36
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: root.editor.iconLabel
                    Accessible.description: root.editor.iconName
                    onClicked: root.editor.showIcons = !root.editor.showIcons
                    contentItem: Item {
                        Symbol {
                            anchors.centerIn: parent
                            name: root.editor.icon
                            size: 17
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: Theme.primaryAt(0.07)
                        border.width: iconButton.visualFocus ? 1 : 0
                        border.color: Theme.primaryAt(0.4)
                    }

                    IconPicker {
                        id: iconPicker
                        editor: root.editor
                        y: iconButton.height + 6
                    }
                }
            }
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Caption {
                    text: root.editor.nameLabel
                }
                Field {
                    id: nameField

                    objectName: "nameField"
                    label: root.editor.nameLabel
                    placeholderText: root.editor.namePlaceholder
                    text: root.editor.title
                    onTextEdited: root.editor.title = text
                    onAccepted: root.editor.save()
                    focus: true
                    Layout.fillWidth: true
                    KeyNavigation.tab: instructionField
                }
            }
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true

            Caption {
                text: root.editor.instructionLabel
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 150

                TextArea {
                    id: instructionField

                    objectName: "instructionField"
                    text: root.editor.instruction
                    onTextChanged: if (text !== root.editor.instruction) root.editor.instruction = text
                    font.pointSize: 13
                    color: Theme.primary
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    padding: 6
                    Accessible.name: root.editor.instructionLabel
                    KeyNavigation.priority: KeyNavigation.BeforeItem
                    KeyNavigation.tab: saveButton
                    background: FieldBackground {
                        focused: instructionField.activeFocus
                    }
                }
            }
            Text {
                text: root.editor.instructionHint
                font.pointSize: 11.5
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        Text {
            visible: root.editor.error !== ""
            text: root.editor.error
            font.pointSize: 12
            color: Theme.red
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Button {
                id: deleteButton

                visible: !root.editor.isNew
                text: root.editor.deleteLabel
                flat: true
                Accessible.name: text
                onClicked: root.editor.confirmDelete = true
                contentItem: Text {
                    text: deleteButton.text
                    font.pointSize: 13
                    font.underline: deleteButton.visualFocus
                    color: Theme.red
                }
                background: null
            }
            Item {
                Layout.fillWidth: true
            }
            SoftButton {
                text: root.editor.cancelLabel
                onClicked: root.editor.cancel()
            }
            PrimaryButton {
                id: saveButton

                objectName: "saveButton"
                text: root.editor.saveLabel
                enabled: root.editor.canSave
                busy: root.editor.busy
                onClicked: root.editor.save()
            }
        }
    }

    ConfirmDialog {
        id: confirmation

        title: root.editor.deleteTitle
        message: root.editor.deleteMessage
        visible: root.editor.confirmDelete
        onConfirmed: root.editor.deleteOriginal()
        onDismissed: root.editor.confirmDelete = false
    }
}
