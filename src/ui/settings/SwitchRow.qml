import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A switch with its title and, under it, an optional subtitle. The switch is named by its title.
ColumnLayout {
    id: root

    property alias text: toggle.text
    property alias checked: toggle.checked
    property string subtitle
    signal toggled(bool on)

    spacing: 2
    Layout.fillWidth: true

    Switch {
        id: toggle
        enabled: root.enabled
        Layout.fillWidth: true
        Accessible.name: text
        Accessible.description: root.subtitle
        onToggled: root.toggled(checked)
    }
    Caption {
        visible: root.subtitle !== ""
        text: root.subtitle
        leftPadding: toggle.indicator ? toggle.indicator.width + toggle.spacing : 0
    }
}
