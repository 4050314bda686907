import QtQuick
import Scrivlo.App

// The drop target over the whole panel: files and images are taken, and the panel is outlined while one
// hovers over it.
DropArea {
    id: root

    onEntered: drag => drag.accepted = drag.hasUrls || drag.formats.some(f => f.startsWith("image/"))
    onDropped: drop => {
        let image = "";
        if (!drop.hasUrls) {
            const format = drop.formats.indexOf("image/png") >= 0 ? "image/png"
                                                                   : drop.formats.find(f => f.startsWith("image/"));
            if (format)
                image = drop.getDataAsArrayBuffer(format);
        }
        if (DropBoxController.handleDrop(drop.urls, image))
            drop.acceptProposedAction();
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        visible: root.containsDrag
        radius: 12
        color: Theme.primaryAt(0.05)
        border.width: 2
        border.color: Theme.primaryAt(0.35)
    }
}
