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
        font.pointSize: Theme.body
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
                font.pointSize: Theme.title2
                font.weight: Font.DemiBold
                color: Theme.background
            }
        }
        ColumnLayout {
            spacing: 2
            Label {
                text: AuthService.name
                font.pointSize: Theme.title3
                font.weight: Font.DemiBold
            }
            Label {
                text: AuthService.email
                color: Theme.secondary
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
            SoftButton {
                text: "Sign out"
                tint: Theme.red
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

        SoftButton {
            text: "Delete account…"
            enabled: !AccountSettingsController.busy
            tint: Theme.red
            onClicked: AccountSettingsController.confirmDelete = true
        }
        Caption {
            text: "Permanently deletes your account, your prompts and your stats on every device."
        }
    }

    DeleteAccountDialog {}
}
