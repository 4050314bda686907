import QtQuick
import Scrivlo.App

// The shared field look: the text colour at 5 % inside a 1 pt line of it at 8 %, radius 8 (a stronger line
// while the field has focus, so keyboard users see where they type).
Rectangle {
    property bool focused: false

    radius: 8
    color: Theme.primaryAt(0.05)
    border.width: 1
    border.color: Theme.primaryAt(focused ? 0.3 : 0.08)
}
