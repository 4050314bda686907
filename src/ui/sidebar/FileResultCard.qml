import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The result of a file action: its heading, the text (selectable) or the picture over a checkerboard, and
// copy, insert (text only) and save.
Rectangle {
    id: root

    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: Theme.primaryAt(0.06)

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            spacing: 6
            Layout.fillWidth: true

            Symbol {
                name: "checkmark.circle.fill"
                size: 12
            }
            Text {
                text: DropBoxController.outputTitle
                font.pointSize: Theme.subhead
                font.weight: Font.DemiBold
                color: Theme.primary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                symbol: "xmark"
                help: DropBoxController.closeLabel
                size: 18
                tint: Theme.tertiary
                onClicked: DropBoxController.closeOutput()
            }
        }

        Text {
            id: plainFont // the application's own font, for prose

            visible: false
        }

        Flickable {
            id: scroller

            visible: !DropBoxController.outputIsImage
            clip: true
            contentWidth: width
            contentHeight: answer.implicitHeight
            implicitHeight: Math.min(150, answer.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            TextEdit {
                id: answer

                objectName: "fileResultText"
                width: scroller.width
                text: DropBoxController.outputText
                textFormat: DropBoxController.outputIsProse ? TextEdit.RichText : TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: DropBoxController.outputIsProse ? plainFont.font.family : "monospace"
                font.pointSize: DropBoxController.outputIsProse ? Theme.callout : Theme.footnote
                color: Theme.primary
                selectionColor: Theme.primaryAt(0.25)
                selectedTextColor: Theme.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: answer.getText(0, answer.length)
            }
        }

        Item {
            visible: DropBoxController.outputIsImage
            implicitHeight: Math.min(150, picture.implicitHeight > 0 ? picture.paintedHeight : 150)
            Layout.fillWidth: true
            Layout.preferredHeight: 150

            Checkerboard {
                x: picture.x + (picture.width - picture.paintedWidth) / 2
                y: picture.y + (picture.height - picture.paintedHeight) / 2
                width: picture.paintedWidth
                height: picture.paintedHeight
            }
            Image {
                id: picture

                anchors.fill: parent
                source: DropBoxController.outputImage
                fillMode: Image.PreserveAspectFit
                cache: false
                ToolTip.text: DropBoxController.dragImageHelp
                ToolTip.visible: pictureHover.hovered
                ToolTip.delay: 600

                HoverHandler { id: pictureHover }
            }
        }

        Flow {
            spacing: 6
            Layout.fillWidth: true

            SoftButton {
                text: DropBoxController.copyLabel
                symbol: DropBoxController.copySymbol
                onClicked: DropBoxController.copy()
            }
            SoftButton {
                visible: !DropBoxController.outputIsImage
                text: DropBoxController.insertLabel
                symbol: "arrow.down.to.line"
                ToolTip.text: DropBoxController.insertHelp
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: DropBoxController.insert()
            }
            SoftButton {
                text: DropBoxController.saveLabel
                symbol: "square.and.arrow.down"
                onClicked: DropBoxController.save()
            }
        }
    }
}
