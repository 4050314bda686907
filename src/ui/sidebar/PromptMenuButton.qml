import QtQuick
import QtQuick.Controls
import Scrivlo.App
import Scrivlo.Ui

// "My prompts": the user's own prompts, run on the file's text.
FileActionButton {
    id: control

    text: DropBoxController.promptsLabel
    symbol: "text.badge.star"
    busy: DropBoxController.promptRunning
    enabled: !DropBoxController.busy
    onClicked: menu.open()

    Menu {
        id: menu

        y: control.height

        Repeater {
            model: PromptListModel

            MenuItem {
                required property string promptId
                required property string title

                text: title
                onTriggered: DropBoxController.runPrompt(promptId)
            }
        }
    }
}
