import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App

// Secondary text under a control: small, dimmed, wrapped.
Label {
    font.pixelSize: 11
    color: Theme.secondary
    wrapMode: Text.Wrap
    Layout.fillWidth: true
}
