import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// AI Model: where AI comes from; for an own-key provider the key, the model and the connection test.
PaneScroll {
    id: root

    onShown: AiSettingsController.loadDrafts()

    SettingsSection {
        RowLayout {
            Label {
                text: "Use"
                Layout.fillWidth: true
            }
            ComboBox {
                id: picker
                model: ProviderListModel {
                    id: providers
                }
                textRole: "label"
                valueRole: "rawValue"
                currentIndex: providers.indexOf(AiSettingsController.provider)
                implicitContentWidthPolicy: ComboBox.WidestText
                Accessible.name: "Use"
                onActivated: AiSettingsController.provider = currentValue
            }
        }
        Caption {
            text: AiSettingsController.footer
        }
    }

    SettingsSection {
        visible: AiSettingsController.hosted
        title: "Scrivlo AI"

        RowLayout {
            Label {
                text: "Runs left today"
                Layout.fillWidth: true
            }
            Label {
                text: AiSettingsController.runsLeftText
                color: Theme.secondary
            }
        }
        ProgressBar {
            from: 0
            to: AiSettingsController.allowance
            value: AiSettingsController.usedToday
            Layout.fillWidth: true
            Accessible.name: "Runs used today"
        }
        Caption {
            text: "The daily allowance resets at midnight UTC. Need more? Switch to your own API key above."
        }
    }

    ApiKeySection {
        visible: !AiSettingsController.hosted
    }

    ModelSection {
        visible: !AiSettingsController.hosted
    }
}
