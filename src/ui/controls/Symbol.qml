import QtQuick

// A symbol by its stored name ("checkmark.circle.fill", "sparkles", …), drawn as a glyph until the icon set
// arrives; names without a glyph of their own show a sparkle.
Text {
    property string name

    readonly property var glyphs: ({
        "checkmark.circle.fill": "\u2714",
        "exclamationmark.circle": "\u26a0",
        "hourglass": "\u231b",
        "sparkles": "\u2726"
    })

    text: glyphs[name] !== undefined ? glyphs[name] : "\u2726"
    font.pixelSize: 13
    font.weight: Font.DemiBold
    color: palette.windowText
    Accessible.ignored: true
}
