import QtQuick
import Scrivlo.App
import Scrivlo.Ui

// The confirmation before the account is deleted; "Cancel" only closes it.
ConfirmDialog {
    title: "Delete your Scrivlo account?"
    message: AccountSettingsController.deleteWarning
    confirmLabel: "Delete account"
    visible: AccountSettingsController.confirmDelete
    onConfirmed: AccountSettingsController.deleteAccount()
    onDismissed: AccountSettingsController.confirmDelete = false
}
