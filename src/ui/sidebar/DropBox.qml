import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The sidebar's file area: the ways in without a file; with one, its card, its actions and the user's
// prompts; then the error and the result. The whole panel it sits in takes drops (FileDropArea).
ColumnLayout {
    id: root

    spacing: 8

    FileDropArea {
        parent: root.Window.contentItem
        anchors.fill: parent
    }

    DropBoxEmpty {
        visible: !DropBoxController.hasFile
        Layout.fillWidth: true
    }

    FileCard {
        visible: DropBoxController.hasFile
        Layout.fillWidth: true
    }

    Text {
        visible: DropBoxController.hasFile && !DropBoxController.readable
        text: DropBoxController.unreadableText
        wrapMode: Text.Wrap
        font.pointSize: Theme.footnote
        color: Theme.secondary
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Flow {
        visible: DropBoxController.hasFile && DropBoxController.readable
        spacing: 6
        Layout.fillWidth: true

        Repeater {
            model: DropBoxController.actions

            FileActionButton {
                required property string actionId
                required property string title
                required property string symbolName
                required property bool usesAI
                required property bool running
                required property bool available
                required property string help

                text: title
                symbol: symbolName
                enabled: available
                ai: usesAI
                busy: running
                tip: help
                onClicked: DropBoxController.perform(actionId)
            }
        }

        PromptMenuButton {
            visible: DropBoxController.offersPrompts
        }
    }

    RowLayout {
        visible: DropBoxController.error !== ""
        spacing: 6
        Layout.fillWidth: true

        Symbol {
            name: "exclamationmark.triangle.fill"
            size: 11.5
            color: "#e8890c"
            Layout.alignment: Qt.AlignTop
        }
        Text {
            text: DropBoxController.error
            wrapMode: Text.Wrap
            font.pointSize: Theme.footnote
            color: "#e8890c"
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    FileResultCard {
        visible: DropBoxController.hasOutput
        Layout.fillWidth: true
    }
}
