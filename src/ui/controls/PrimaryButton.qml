import QtQuick
import QtQuick.Controls
import Scrivlo.App

// The main action of a view: the window colours inverted. 13 pt semibold on the text colour (75 % while
// pressed, 30 % when disabled), radius 9. With `fullWidth` the label spans the width it is given;
// otherwise the button is its label plus 16 pt each side. `busy` hides the label (keeping its place) under
// a spinner and disables the button.
Button {
    id: control

    property bool fullWidth: false
    property bool busy: false

    enabled: !busy
    padding: 0
    topPadding: 8
    bottomPadding: 8
    leftPadding: 16
    rightPadding: 16
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    // No ids inside: qmllint refuses an id under a deferred property. While busy the label turns clear, so
    // that it keeps its place under the spinner.
    contentItem: Text {
        text: control.text
        font.pointSize: 13
        font.weight: Font.DemiBold
        color: control.busy ? "transparent" : Theme.background
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight

        BusyIndicator {
            anchors.centerIn: parent
            height: parent.height
            width: height
            running: control.busy
            visible: control.busy
            palette.dark: Theme.background
        }
    }

    background: Rectangle {
        implicitWidth: control.fullWidth ? control.availableWidth : 0
        radius: 9
        color: Theme.primaryAt(!control.enabled ? 0.3 : control.down ? 0.75 : 1.0)
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.primaryAt(0.45)
    }
}
