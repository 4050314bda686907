import QtQuick
import QtQuick.Controls
import Scrivlo.App

// The background of a floating panel (sidebar, heads-up display): translucent where a compositor blends
// the window with what lies behind (KWin also blurs it), the opaque window colour on a plain X server.
Control {
    padding: 0

    background: Rectangle {
        radius: 12
        color: Theme.panel
        border.width: 1
        border.color: Theme.primaryAt(0.12)
    }
}
