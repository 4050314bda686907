import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App

// Secondary text under a control: small, dimmed, wrapped.
Label {
    font.pointSize: Theme.caption
    color: Theme.secondary
    wrapMode: Text.Wrap
    Layout.fillWidth: true
}
