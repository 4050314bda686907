import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The file the sidebar holds: a thumbnail (the picture, or the file type's icon), its name, kind and size,
// and the button that removes it.
Rectangle {
    id: root

    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: Theme.primaryAt(0.05)

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: 8
        spacing: 10

        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: 7
            color: "transparent"
            border.width: 1
            border.color: Theme.primaryAt(0.1)
            clip: true

            Image {
                anchors.fill: parent
                anchors.margins: DropBoxController.fileHasImage ? 1 : 3
                source: DropBoxController.thumbnail
                sourceSize.width: 76
                sourceSize.height: 76
                fillMode: DropBoxController.fileHasImage ? Image.PreserveAspectCrop : Image.PreserveAspectFit
                asynchronous: true
                cache: false
            }
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Text {
                text: DropBoxController.fileName
                font.pointSize: Theme.callout
                font.weight: Font.DemiBold
                color: Theme.primary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                text: DropBoxController.fileDetail
                font.pointSize: Theme.caption
                color: Theme.secondary
                Layout.fillWidth: true
            }
        }

        IconButton {
            symbol: "xmark"
            help: DropBoxController.removeLabel
            size: 20
            tint: Theme.secondary
            onClicked: DropBoxController.removeFile()
        }
    }
}
