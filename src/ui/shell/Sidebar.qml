import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The sidebar panel's first view of the model: who is signed in, the prompts with their hot keys, the
// notice and the last result.
PanelBackground {
    id: root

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
            IconButton {
                symbol: "xmark"
                help: SidebarController.hideLabel
                onClicked: SidebarController.hide()
            }
        }

        Label {
            text: AuthService.signedIn ? AuthService.email : SidebarController.signInHint
            wrapMode: Text.Wrap
            opacity: 0.7
            Layout.fillWidth: true
        }

        Label {
            visible: AppModel.notice.kind !== NoticeKind.None
            text: AppModel.notice.text
            wrapMode: Text.Wrap
            color: AppModel.notice.kind === NoticeKind.Info ? root.palette.windowText : "#c62828"
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
        }

        ListView {
            id: list

            model: PromptFilterModel {
                sourceModel: PromptListModel
                search: AppModel.search
            }
            clip: true
            spacing: 2
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: ItemDelegate {
                id: row

                required property string promptId
                required property string title
                required property string hotKeyLabel
                required property bool running

                width: ListView.view.width
                highlighted: running
                onClicked: AppModel.runFromSidebar(promptId)
                Accessible.name: title

                contentItem: RowLayout {
                    Label {
                        text: row.title
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    KeyCaps {
                        visible: row.hotKeyLabel !== ""
                        keys: row.hotKeyLabel
                    }
                }
            }
        }

        ColumnLayout {
            visible: AppModel.hasOutcome
            spacing: 4
            Layout.fillWidth: true

            Label {
                text: AppModel.outcome.promptTitle
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            Label {
                text: AppModel.outcome.output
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
