import QtQuick
import QtQuick.Layouts
import Scrivlo.App

// The heading of every tour step: a small upper-case eyebrow, the title and a wrapping subtitle.
ColumnLayout {
    id: root

    property string eyebrow
    property string title
    property string subtitle

    spacing: 6
    Layout.fillWidth: true

    Text {
        text: root.eyebrow
        font.capitalization: Font.AllUppercase
        font.pointSize: Theme.caption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        color: Theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: root.eyebrow
    }
    Text {
        text: root.title
        font.pointSize: Theme.display
        font.bold: true
        color: Theme.primary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Accessible.role: Accessible.Heading
        Accessible.name: root.title
    }
    Text {
        text: root.subtitle
        font.pointSize: Theme.headline
        color: Theme.secondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: root.subtitle
    }
}
