import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The notice of the application model: information, an error, or the daily limit with the way to an own
// key. Closing it clears the notice.
Rectangle {
    id: root

    readonly property bool limit: CardsController.noticeOffersOwnKey

    visible: CardsController.noticeShown
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: limit ? Qt.rgba(Theme.orange.r, Theme.orange.g, Theme.orange.b, 0.1) : Theme.primaryAt(0.05)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: CardsController.noticeText

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Symbol {
                name: CardsController.noticeSymbol
                size: 12
                color: CardsController.noticeKind === NoticeKind.Info ? Theme.secondary : Theme.orange
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }
            Text {
                text: CardsController.noticeText
                wrapMode: Text.Wrap
                font.pointSize: Theme.subhead
                color: Theme.primary
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
            IconButton {
                symbol: "xmark"
                help: CardsController.closeLabel
                size: 18
                tint: Theme.tertiary
                onClicked: CardsController.closeNotice()
                Layout.alignment: Qt.AlignTop
            }
        }
        SoftButton {
            visible: root.limit
            text: CardsController.ownKeyLabel
            onClicked: CardsController.addOwnKey()
        }
    }
}
