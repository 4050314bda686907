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

    padding: 24
    // Typing right after the window opens goes into the name.
    focus: true
    Component.onCompleted: nameField.forceActiveFocus()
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
        font.pointSize: Theme.subhead
        font.weight: Font.Medium
        color: Theme.secondary
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        Text {
            text: root.editor.heading
            font.pointSize: Theme.title2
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
            Layout.fillHeight: true

            Caption {
                text: root.editor.instructionLabel
            }
            // The instruction takes the window's height that the other rows leave.
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 100

                TextArea {
                    id: instructionField

                    objectName: "instructionField"
                    text: root.editor.instruction
                    onTextChanged: if (text !== root.editor.instruction) root.editor.instruction = text
                    font.pointSize: Theme.body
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
                font.pointSize: Theme.footnote
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        Text {
            visible: root.editor.error !== ""
            text: root.editor.error
            font.pointSize: Theme.subhead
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
                    font.pointSize: Theme.body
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
