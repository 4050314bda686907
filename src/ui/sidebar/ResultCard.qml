import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The last run's result: where it went, the answer (selectable), and what can follow: copy, replace or
// undo, use as input. It rises from the bottom with a fade.
Rectangle {
    id: root

    readonly property bool shown: CardsController.resultShown

    visible: opacity > 0
    opacity: shown ? 1 : 0
    transform: Translate { y: root.shown ? 0 : 24; Behavior on y { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } } }
    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.primaryAt(0.06)

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            spacing: 6
            Layout.fillWidth: true

            Symbol {
                name: CardsController.resultSymbol
                size: 12
                color: Theme.secondary
            }
            Text {
                text: CardsController.resultTitle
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
                help: CardsController.closeLabel
                size: 18
                tint: Theme.secondary
                onClicked: CardsController.closeResult()
            }
        }

        Flickable {
            id: scroller

            clip: true
            contentWidth: width
            contentHeight: answer.implicitHeight
            implicitHeight: Math.min(150, answer.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            TextEdit {
                id: answer

                objectName: "resultText"
                width: scroller.width
                text: CardsController.resultText
                textFormat: TextEdit.RichText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pointSize: Theme.callout
                color: Theme.primary
                selectionColor: Theme.primaryAt(0.25)
                selectedTextColor: Theme.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: answer.getText(0, answer.length)
            }
        }

        Flow {
            spacing: 6
            Layout.fillWidth: true

            SoftButton {
                text: CardsController.copyLabel
                symbol: CardsController.copySymbol
                onClicked: CardsController.copy()
            }
            SoftButton {
                visible: CardsController.offersUndo
                text: CardsController.undoLabel
                symbol: "arrow.uturn.backward"
                onClicked: CardsController.undo()
            }
            SoftButton {
                visible: CardsController.offersReplace
                text: CardsController.replaceLabel
                symbol: "arrow.left.arrow.right"
                onClicked: CardsController.replace()
            }
            SoftButton {
                visible: CardsController.offersUseAsInput
                text: CardsController.useAsInputLabel
                symbol: "arrow.down.doc"
                onClicked: CardsController.useAsInput()
            }
            Text {
                visible: text !== ""
                text: CardsController.savedText
                font.pointSize: Theme.caption
                color: Theme.secondary
                height: 26
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
