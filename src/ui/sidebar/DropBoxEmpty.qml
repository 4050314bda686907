import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The drop box without a file: where a file can be dropped, and the buttons for the other ways in.
Item {
    id: root

    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: DropBoxController.emptyAccessibleName
    Component.onCompleted: DropBoxController.refreshPaste()

    // The dashed outline, drawn inside the border.
    Canvas {
        id: outline

        readonly property color stroke: Theme.primaryAt(0.16)
        readonly property color fill: Theme.primaryAt(0.03)

        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onStrokeChanged: requestPaint()
        onPaint: {
            const context = getContext("2d");
            context.clearRect(0, 0, width, height);
            context.beginPath();
            context.roundedRect(0.5, 0.5, width - 1, height - 1, 12, 12);
            context.fillStyle = fill;
            context.fill();
            context.setLineDash([5, 4]);
            context.lineWidth = 1;
            context.strokeStyle = stroke;
            context.stroke();
        }
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Symbol {
            name: "tray.and.arrow.down"
            size: 20
            color: Theme.secondary
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: DropBoxController.emptyTitle
            font.pointSize: Theme.callout
            font.weight: Font.DemiBold
            color: Theme.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            text: DropBoxController.emptyDetail
            font.pointSize: Theme.caption
            color: Theme.secondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Flow {
            spacing: 6
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width

            SoftButton {
                text: DropBoxController.screenshotLabel
                symbol: "camera.viewfinder"
                ToolTip.text: DropBoxController.screenshotHelp
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: DropBoxController.takeScreenshot()
            }
            SoftButton {
                text: DropBoxController.chooseLabel
                symbol: "folder"
                onClicked: DropBoxController.chooseFile()
            }
            SoftButton {
                visible: DropBoxController.canPaste
                text: DropBoxController.pasteLabel
                symbol: "doc.on.clipboard"
                onClicked: DropBoxController.paste()
            }
        }
    }
}
