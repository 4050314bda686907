import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The own-key provider's API key: typed, saved to the keyring, never shown again.
SettingsSection {
    title: "API key"

    RowLayout {
        Field {
            label: "API key"
            secret: true
            text: AiSettingsController.keyDraft
            placeholderText: AiSettingsController.keyPlaceholder
            Layout.fillWidth: true
            onTextEdited: AiSettingsController.keyDraft = text
            onAccepted: AiSettingsController.saveKey()
        }
        PrimaryButton {
            text: "Save"
            enabled: AiSettingsController.canSaveKey
            onClicked: AiSettingsController.saveKey()
        }
    }
    RowLayout {
        visible: AiSettingsController.hasKey
        Symbol {
            name: "lock.fill"
            size: 11
            opacity: 0.7
        }
        Caption {
            text: "Saved in your system keyring"
        }
        SoftButton {
            text: "Remove"
            tint: Theme.red
            onClicked: AiSettingsController.removeKey()
        }
    }
    LinkButton {
        visible: AiSettingsController.keyPageText !== ""
        text: AiSettingsController.keyPageText
        url: AiSettingsController.keyPageUrl
        font.pointSize: Theme.caption
    }
    Label {
        visible: AiSettingsController.error !== ""
        text: AiSettingsController.error
        color: Theme.red
        font.pointSize: Theme.caption
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
