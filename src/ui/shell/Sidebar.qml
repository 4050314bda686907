import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The sidebar panel's first view of the model: who is signed in, the prompts with their hot keys, the
// notice and the last result.
Rectangle {
    id: root

    color: palette.window
    radius: 12
    border.width: 1
    border.color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.12)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true

            Label {
                text: "Scrivlo"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            ToolButton {
                text: "\u2715"
                onClicked: SidebarController.hide()
                Accessible.name: "Close"
            }
        }

        Label {
            text: AuthService.signedIn ? AuthService.email : "Sign in to run your prompts: scrivlo account signin"
            wrapMode: Text.Wrap
            opacity: 0.7
            Layout.fillWidth: true
        }

        Label {
            visible: AppModel.noticeKind !== "none"
            text: AppModel.noticeText
            wrapMode: Text.Wrap
            color: AppModel.noticeKind === "info" ? palette.windowText : "#c62828"
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
        }

        ListView {
            id: list

            model: AuthService.signedIn ? PromptStore.titles : []
            clip: true
            spacing: 2
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: ItemDelegate {
                required property int index
                required property string modelData

                width: ListView.view.width
                highlighted: AppModel.runningID !== "" && PromptStore.idAt(index) === AppModel.runningID
                onClicked: AppModel.runPromptFromSidebar(index)
                Accessible.name: modelData

                contentItem: RowLayout {
                    Label {
                        text: modelData
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    KeyCaps {
                        visible: index < 9
                        keys: "Ctrl Alt " + (index + 1)
                    }
                }
            }
        }

        ColumnLayout {
            visible: AppModel.outcome.output !== undefined
            spacing: 4
            Layout.fillWidth: true

            Label {
                text: (AppModel.outcome.promptTitle || "") + (AppModel.outcome.replaced ? " · replaced" : "")
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            Label {
                text: AppModel.outcome.output || ""
                wrapMode: Text.Wrap
                maximumLineCount: 8
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
