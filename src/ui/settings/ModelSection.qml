import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The own-key provider's model (with its suggestions), the compatible provider's base URL, and the test.
SettingsSection {
    title: "Model"

    ColumnLayout {
        visible: AiSettingsController.showsBaseUrl
        spacing: 2
        RowLayout {
            Label {
                text: "Base URL"
            }
            Field {
                label: "Base URL"
                text: AppSettings.customBaseUrl
                placeholderText: AiSettingsController.baseUrlPlaceholder
                Layout.fillWidth: true
                onTextEdited: AppSettings.customBaseUrl = text
            }
        }
        Caption {
            text: AiSettingsController.baseUrlHint
        }
    }
    RowLayout {
        Label {
            text: "Model"
        }
        Field {
            label: "Model"
            text: AiSettingsController.modelDraft
            placeholderText: AiSettingsController.modelPlaceholder
            Layout.fillWidth: true
            onTextEdited: AiSettingsController.modelDraft = text
            onAccepted: AiSettingsController.modelDraft = text
        }
        IconButton {
            id: suggestions
            visible: AiSettingsController.suggestedModels.length > 0
            symbol: "chevron.up.chevron.down"
            help: "Suggested models"
            onClicked: menu.open()

            Menu {
                id: menu
                y: suggestions.height
                Repeater {
                    model: AiSettingsController.suggestedModels
                    MenuItem {
                        required property string modelData
                        text: modelData
                        onTriggered: AiSettingsController.modelDraft = modelData
                    }
                }
            }
        }
    }
    RowLayout {
        spacing: 10
        SoftButton {
            text: "Test connection"
            enabled: AiSettingsController.canTest
            onClicked: AiSettingsController.testConnection()
        }
        BusyIndicator {
            visible: running
            running: AiSettingsController.testState === AiSettingsController.Running
            implicitWidth: 22
            implicitHeight: 22
        }
        RowLayout {
            visible: AiSettingsController.testState === AiSettingsController.Ok
            spacing: 4
            Symbol {
                name: "checkmark.circle.fill"
                color: "#2e9e4f"
            }
            Label {
                text: "Working"
                color: "#2e9e4f"
            }
        }
        Label {
            visible: AiSettingsController.testState === AiSettingsController.Failed
            text: AiSettingsController.testMessage
            color: Theme.red
            font.pointSize: Theme.caption
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Item {
            Layout.fillWidth: AiSettingsController.testState !== AiSettingsController.Failed
        }
    }
}
