import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The sidebar panel's root: the header, then the signed-in sidebar or, signed out, the sign-in view.
PanelBackground {
    id: root

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SidebarHeader {
            signedIn: AuthService.signedIn
            Layout.fillWidth: true
        }
        AuthView {
            visible: !AuthService.signedIn
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        SidebarView {
            visible: AuthService.signedIn
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
