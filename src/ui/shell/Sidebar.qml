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
            visible: AuthService.signedIn
            text: AuthService.email
            wrapMode: Text.Wrap
            opacity: 0.7
            Layout.fillWidth: true
        }

        AuthView {
            visible: !AuthService.signedIn
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        ListView {
            id: list

            visible: AuthService.signedIn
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

        DropBox {
            visible: AuthService.signedIn
            Layout.fillWidth: true
        }
        NoticeCard {
            Layout.fillWidth: true
        }
        ResultCard {
            Layout.fillWidth: true
        }
        ScratchPad {
            visible: AuthService.signedIn
            Layout.fillWidth: true
        }
    }
}
