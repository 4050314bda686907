import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// Account: who is signed in, the name, the reset mail, signing out and deleting the account.
PaneScroll {
    id: root

    onShown: AccountSettingsController.load()

    Caption {
        visible: !AuthService.signedIn
        text: "You're signed out. Open the sidebar to sign in."
        font.pixelSize: 13
    }

    RowLayout {
        visible: AuthService.signedIn
        spacing: 12
        Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 24
            color: Theme.primary
            Label {
                anchors.centerIn: parent
                text: AuthService.initials
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.background
            }
        }
        ColumnLayout {
            spacing: 2
            Label {
                text: AuthService.name
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                text: AuthService.email
                opacity: 0.7
            }
        }
    }

    SettingsSection {
        visible: AuthService.signedIn
        title: "Profile"

        RowLayout {
            Label {
                text: "Name"
            }
            Field {
                label: "Name"
                text: AccountSettingsController.nameDraft
                Layout.fillWidth: true
                onTextEdited: AccountSettingsController.nameDraft = text
                onAccepted: AccountSettingsController.saveName()
            }
            PrimaryButton {
                text: "Save"
                enabled: AccountSettingsController.canSave
                onClicked: AccountSettingsController.saveName()
            }
        }
    }

    SettingsSection {
        visible: AuthService.signedIn

        RowLayout {
            SoftButton {
                text: "Send password reset email"
                onClicked: AccountSettingsController.sendPasswordReset()
            }
            Button {
                text: "Sign out"
                palette.buttonText: Theme.red
                onClicked: AccountSettingsController.signOut()
            }
        }
        Caption {
            visible: AccountSettingsController.message !== ""
            text: AccountSettingsController.message
        }
    }

    SettingsSection {
        visible: AuthService.signedIn

        Button {
            text: "Delete account…"
            enabled: !AccountSettingsController.busy
            palette.buttonText: Theme.red
            onClicked: AccountSettingsController.confirmDelete = true
        }
        Caption {
            text: "Permanently deletes your account, your prompts and your stats on every device."
        }
    }

    DeleteAccountDialog {}
}
