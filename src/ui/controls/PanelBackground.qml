import QtQuick
import QtQuick.Controls
import Scrivlo.App

// The background of a floating panel (sidebar, heads-up display): translucent where a compositor blends
// the window with what lies behind (KWin also blurs it), the opaque window colour on a plain X server. The
// standard controls inside it get the desktop palette in light and dark.
Control {
    padding: 0
    palette.window: Theme.background
    palette.windowText: Theme.primary
    palette.base: Theme.base
    palette.alternateBase: Theme.background
    palette.text: Theme.text
    palette.button: Theme.button
    palette.buttonText: Theme.buttonText
    palette.light: Theme.light
    palette.midlight: Theme.light
    palette.mid: Theme.mid
    palette.dark: Theme.darkShade
    palette.highlight: Theme.highlight
    palette.highlightedText: Theme.highlightedText
    palette.toolTipBase: Theme.background
    palette.toolTipText: Theme.primary

    background: Rectangle {
        radius: 12
        color: Theme.panel
        border.width: 1
        border.color: Theme.primaryAt(0.12)
    }
}
