import QtQuick
import Scrivlo.App

// A symbol by its stored name ("doc.on.doc", "sparkles", …), drawn from the desktop's icon theme or the
// bundled Lucide set (the one table is in desktop/symbols.cpp). `size` is the side in points; the colour
// follows the palette's text colour unless set.
SymbolIcon {
    property real size: 13

    width: size
    height: size
    color: Theme.primary
    Accessible.ignored: true
}
