import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A settings pane's frame: a vertical scroll over a padded column of sections. `shown()` is called each
// time the pane comes to the front. A control that takes the focus (Tab, or an assistive tool) is scrolled
// into view.
ScrollView {
    id: root

    default property alias sections: column.data
    signal shown

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 40
    clip: true

    function holds(item: Item): bool {
        for (let up = item; up; up = up.parent) {
            if (up === column)
                return true;
        }
        return false;
    }

    function reveal(item: Item) {
        const flick = root.contentItem as Flickable;
        if (!item || !flick || !root.visible || !root.holds(item))
            return;
        const top = item.mapToItem(column, 0, 0).y + column.y;
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - 12);
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, top + item.height - flick.height + 12);
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.reveal(root.Window.activeFocusItem);
        }
    }

    ColumnLayout {
        id: column
        width: root.availableWidth - 40
        x: 20
        y: 20
        spacing: 18
    }
}
