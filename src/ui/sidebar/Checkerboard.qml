import QtQuick
import Scrivlo.App

// 8-point squares behind transparent images: those whose row and column add up to an even number are
// tinted, counted from the top-left corner and covering the last partial square.
Canvas {
    id: root

    readonly property color tint: Theme.primaryAt(0.06)

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onTintChanged: requestPaint()
    onPaint: {
        const context = getContext("2d");
        context.clearRect(0, 0, width, height);
        context.fillStyle = root.tint;
        for (let row = 0; row <= Math.floor(height / 8); ++row)
            for (let column = 0; column <= Math.floor(width / 8); ++column)
                if ((row + column) % 2 === 0)
                    context.fillRect(column * 8, row * 8, 8, 8);
    }
}
