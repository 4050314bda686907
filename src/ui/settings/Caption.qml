import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Secondary text under a control: small, dimmed, wrapped.
Label {
    font.pixelSize: 11
    opacity: 0.7
    wrapMode: Text.Wrap
    Layout.fillWidth: true
}
