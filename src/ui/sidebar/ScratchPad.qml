import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// Text that prompts run on instead of the selection: a header that opens and closes the pad, and the
// editor of the model's scratch text. Typing here takes the keyboard only while the editor is used.
ColumnLayout {
    id: root

    spacing: 6

    AbstractButton {
        id: header

        focusPolicy: Qt.StrongFocus
        Layout.fillWidth: true
        implicitHeight: 24
        onClicked: CardsController.toggleScratch()
        Accessible.role: Accessible.Button
        Accessible.name: CardsController.scratchTitle

        contentItem: RowLayout {
            spacing: 6

            Symbol {
                name: "square.and.pencil"
                size: 12
                color: Theme.secondary
            }
            Text {
                text: CardsController.scratchTitle
                font.pointSize: Theme.subhead
                font.weight: Font.Medium
                color: Theme.secondary
                Layout.fillWidth: true
            }
            Symbol {
                name: CardsController.scratchSymbol
                size: 10
                color: Theme.secondary
            }
        }
        background: Rectangle {
            radius: 6
            color: header.visualFocus ? Theme.primaryAt(0.06) : "transparent"
        }
    }

    Item {
        id: pad

        readonly property bool open: AppModel.scratchOpen

        clip: true
        Layout.fillWidth: true
        Layout.preferredHeight: open ? 110 : 0
        opacity: open ? 1 : 0
        visible: Layout.preferredHeight > 0
        Behavior on Layout.preferredHeight { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        FieldBackground {
            anchors.fill: parent
            radius: 10
            focused: editor.activeFocus
        }
        ScrollView {
            anchors.fill: parent
            anchors.margins: 4

            TextArea {
                id: editor

                objectName: "scratchEditor"
                text: AppModel.scratchText
                onTextChanged: if (text !== AppModel.scratchText) AppModel.scratchText = text
                font.pointSize: Theme.callout
                color: Theme.primary
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                background: null
                Accessible.name: CardsController.scratchTitle
                onPressed: SidebarController.setTyping(true)
                onActiveFocusChanged: SidebarController.setTyping(activeFocus)
                Keys.onEscapePressed: SidebarController.endTyping()

                Text {
                    visible: CardsController.scratchPlaceholderShown
                    text: CardsController.scratchPlaceholder
                    x: editor.leftPadding
                    y: editor.topPadding
                    width: editor.width - editor.leftPadding - editor.rightPadding
                    wrapMode: Text.Wrap
                    font.pointSize: Theme.subhead
                    color: Theme.tertiary
                    Accessible.ignored: true
                }
            }
        }
    }
}
