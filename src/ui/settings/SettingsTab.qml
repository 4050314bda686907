import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// One tab of the settings window: its symbol over its label, named by the label.
TabButton {
    id: root

    property string label
    property string symbol

    text: label
    Accessible.name: label

    contentItem: ColumnLayout {
        spacing: 2
        Symbol {
            name: root.symbol
            size: 16
            color: root.checked ? Theme.primary : Theme.secondary
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: root.label
            font.pointSize: Theme.caption
            color: root.checked ? Theme.primary : Theme.secondary
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
