import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The signed-out sidebar: create an account, sign in, or ask for a reset mail. Checks, messages and the
// requests are AuthViewModel's; typing takes the keyboard only while a field is used.
Item {
    id: root

    readonly property bool signUp: AuthViewModel.mode === AuthViewModel.SignUp

    implicitWidth: 320
    implicitHeight: form.implicitHeight + footer.implicitHeight + 44
    // Signed in: the form goes, and the keyboard back to the user's application.
    onVisibleChanged: if (!visible) SidebarController.endTyping()

    // Fields take the keyboard while they are used, and give it back afterwards.
    component AuthField: Field {
        Layout.fillWidth: true
        onPressed: SidebarController.setTyping(true)
        onActiveFocusChanged: SidebarController.setTyping(activeFocus)
        Keys.onEscapePressed: SidebarController.endTyping()
    }

    ColumnLayout {
        id: form

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 22
        spacing: 22

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true

            LogoMark {
                size: 44
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                text: AuthViewModel.title
                font.pointSize: Theme.title
                font.weight: Font.DemiBold
                color: Theme.primary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                text: AuthViewModel.subtitle
                font.pointSize: Theme.callout
                color: Theme.secondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
        }

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true

            AuthField {
                id: nameField
                objectName: "nameField"
                visible: root.signUp
                label: AuthViewModel.nameLabel
                text: AuthViewModel.name
                onTextEdited: AuthViewModel.name = text
                inputMethodHints: Qt.ImhNoPredictiveText
                KeyNavigation.tab: emailField
            }
            AuthField {
                id: emailField
                objectName: "emailField"
                label: AuthViewModel.emailLabel
                text: AuthViewModel.email
                onTextEdited: AuthViewModel.email = text
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                KeyNavigation.tab: passwordField
            }
            AuthField {
                id: passwordField
                objectName: "passwordField"
                label: AuthViewModel.passwordLabel
                secret: true
                text: AuthViewModel.password
                onTextEdited: AuthViewModel.password = text
                onAccepted: AuthViewModel.submit()
                KeyNavigation.tab: submitButton
            }
        }

        Text {
            visible: AuthViewModel.error !== ""
            text: AuthViewModel.error
            font.pointSize: Theme.subhead
            color: Theme.red
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Text {
            visible: AuthViewModel.info !== ""
            text: AuthViewModel.info
            font.pointSize: Theme.subhead
            color: Theme.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true

            PrimaryButton {
                id: submitButton
                objectName: "submitButton"
                text: AuthViewModel.submitLabel
                busy: AuthViewModel.busy
                onClicked: AuthViewModel.submit()
                Layout.fillWidth: true
            }
            Button {
                id: forgot
                visible: !root.signUp
                text: AuthViewModel.forgotLabel
                flat: true
                font.pointSize: Theme.subhead
                onClicked: AuthViewModel.forgotPassword()
                Layout.alignment: Qt.AlignHCenter
                Accessible.name: text
                contentItem: Text {
                    text: forgot.text
                    font: forgot.font
                    color: Theme.secondary
                }
                background: null
            }
        }
    }

    Row {
        id: footer

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        spacing: 4

        Text {
            text: AuthViewModel.footerQuestion
            font.pointSize: Theme.subhead
            color: Theme.secondary
            anchors.verticalCenter: parent.verticalCenter
        }
        AbstractButton {
            id: switchButton
            objectName: "switchModeButton"
            text: AuthViewModel.footerAction
            focusPolicy: Qt.StrongFocus
            onClicked: AuthViewModel.switchMode()
            Accessible.role: Accessible.Button
            Accessible.name: text
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Text {
                text: switchButton.text
                font.pointSize: Theme.subhead
                font.weight: Font.DemiBold
                font.underline: switchButton.visualFocus
                color: Theme.primary
            }
        }
    }
}
