import QtQuick
import QtQuick.Controls

// A link: flat text that opens `url` in the browser or mail program. Named by its text.
Label {
    id: root

    property string url
    signal activated

    color: root.palette.link
    font.underline: hover.hovered
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: root.open()
    activeFocusOnTab: true
    Keys.onReturnPressed: root.open()
    Keys.onSpacePressed: root.open()

    function open() {
        if (root.url !== "")
            Qt.openUrlExternally(root.url);
        root.activated();
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.open()
    }
}
