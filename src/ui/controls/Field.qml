import QtQuick
import QtQuick.Controls
import Scrivlo.App

// A one-line text field on the shared field background, 13 pt, padded 10 pt left and right and 8 pt above
// and below. `label` names it for accessibility (fields are named by their label) and is its placeholder;
// `secret` hides the text; accessibility then reports a password field.
TextField {
    id: control

    property string label
    property bool secret: false

    placeholderText: label
    echoMode: secret ? TextInput.Password : TextInput.Normal
    font.pointSize: Theme.body
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    color: Theme.primary
    placeholderTextColor: Theme.tertiary
    selectByMouse: true
    // Qt reports a field in password mode as a password field itself (and blanks the name of one marked
    // passwordEdit by hand, so that is left to it).
    Accessible.name: label

    background: FieldBackground {
        focused: control.activeFocus
    }
}
