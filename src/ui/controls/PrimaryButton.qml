import QtQuick
import QtQuick.Controls
import Scrivlo.App

// The main action of a view: the window colours inverted. 13 pt semibold on the text colour (75 % while
// pressed, 30 % when disabled), radius 9: its label plus 16 pt each side, or the width a layout gives it.
// `busy` hides the label (keeping its place) under a spinner and disables the button.
Button {
    id: control

    property bool busy: false

    enabled: !busy
    padding: 0
    topPadding: 8
    bottomPadding: 8
    leftPadding: 16
    rightPadding: 16
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    contentItem: Text {
        text: control.text
        font.pointSize: Theme.body
        font.weight: Font.DemiBold
        color: Theme.background
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        opacity: control.busy ? 0 : 1 // hidden under the spinner, keeping its place
    }

    background: Rectangle {
        radius: 9
        color: Theme.primaryAt(!control.enabled ? 0.3 : control.down ? 0.75 : 1.0)
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.primaryAt(0.45)

        BusyIndicator {
            anchors.centerIn: parent
            height: parent.height - 12
            width: height
            running: control.busy
            visible: control.busy
            palette.dark: Theme.background
        }
    }
}
