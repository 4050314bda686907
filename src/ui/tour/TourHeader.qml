pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The tour's header: the brand, one capsule per step (the current one long, those reached darker than those
// ahead), and "Skip tour".
Item {
    id: root

    required property TourModel tour

    implicitHeight: 52

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        spacing: 0

        Row {
            Layout.preferredWidth: 160
            spacing: 8

            LogoMark {
                size: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Scrivlo"
                font.pointSize: Theme.body
                font.weight: Font.DemiBold
                color: Theme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 7

            Row {
                anchors.centerIn: parent
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: root.tour.progressText

                Repeater {
                    model: root.tour.stepCount
                    delegate: Rectangle {
                        required property int index
                        width: index === root.tour.step ? 22 : 7
                        height: 7
                        radius: 3.5
                        color: Theme.primaryAt(index === root.tour.step ? 1 : index <= root.tour.furthest ? 0.35 : 0.12)
                        Accessible.ignored: true

                        Behavior on width {
                            NumberAnimation { duration: 250; easing.type: Easing.OutQuad }
                        }
                    }
                }
            }
        }
        Item {
            Layout.preferredWidth: 160
            implicitHeight: skip.implicitHeight

            Button {
                id: skip
                anchors.right: parent.right
                flat: true
                text: "Skip tour"
                font.pointSize: Theme.subhead
                Accessible.name: text
                onClicked: OnboardingController.finish(false)
                contentItem: Text {
                    text: skip.text
                    font: skip.font
                    color: Theme.secondary
                }
                background: Item {}
            }
        }
    }
}
