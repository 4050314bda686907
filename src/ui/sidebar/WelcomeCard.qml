import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The first steps, until "Got it" hides the card for good.
Rectangle {
    id: root

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.primaryAt(0.05)
    border.width: 1
    border.color: Theme.primaryAt(0.08)

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Text {
            text: SidebarViewModel.welcomeTitle
            font.pointSize: Theme.body
            font.weight: Font.DemiBold
            color: Theme.primary
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: SidebarViewModel.welcomeSteps

            delegate: RowLayout {
                id: step

                required property int index
                required property string modelData

                spacing: 6
                Layout.fillWidth: true

                Item {
                    implicitWidth: 18
                    implicitHeight: 14
                    Layout.alignment: Qt.AlignTop

                    Symbol {
                        anchors.centerIn: parent
                        name: SidebarViewModel.welcomeSymbols[step.index]
                        size: 12
                        color: Theme.secondary
                    }
                }
                Text {
                    text: step.modelData
                    textFormat: Text.StyledText
                    font.pointSize: Theme.subhead
                    color: Theme.primary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 2

            SoftButton {
                text: SidebarViewModel.welcomeSettings
                onClicked: SidebarViewModel.openSettings()
            }
            PrimaryButton {
                text: SidebarViewModel.welcomeDone
                onClicked: SidebarViewModel.dismissWelcome()
            }
        }
    }
}
