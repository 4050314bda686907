import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The tour window's frame: brand, progress and "Skip tour" above, the step in the middle, "Back" and the
// main button below. Each step's view is built afresh when its step comes, so its demonstration starts over.
Pane {
    id: root

    readonly property TourModel tour: OnboardingController.tour
    readonly property list<Component> steps: [welcome, howItWorks, permission, everywhere, hotkeys, findIt, done]

    implicitWidth: 880
    implicitHeight: 600
    padding: 0
    palette.window: Theme.background
    palette.windowText: Theme.primary
    palette.text: Theme.primary
    palette.base: Theme.background
    palette.buttonText: Theme.primary
    background: Rectangle {
        color: Theme.background
    }

    Component.onCompleted: stack.replace(null, root.steps[root.tour.step], {}, StackView.Immediate)

    Connections {
        target: root.tour
        function onStepChanged() {
            stack.replace(null, root.steps[root.tour.step]);
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: OnboardingController.advance()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TourHeader {
            tour: root.tour
            Layout.fillWidth: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.primaryAt(0.06)
        }
        StackView {
            id: stack
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 44
            Layout.rightMargin: 44
            Layout.topMargin: 26
            Layout.bottomMargin: 26
            clip: true

            replaceEnter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.OutQuad }
                    NumberAnimation { property: "x"; from: 24; to: 0; duration: 250; easing.type: Easing.OutQuad }
                }
            }
            replaceExit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250; easing.type: Easing.OutQuad }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.primaryAt(0.06)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            Layout.leftMargin: 22
            Layout.rightMargin: 22

            SoftButton {
                text: "Back"
                visible: root.tour.canGoBack
                onClicked: root.tour.back()
            }
            Item {
                Layout.fillWidth: true
            }
            PrimaryButton {
                text: root.tour.nextText
                onClicked: OnboardingController.advance()
            }
        }
    }

    Component {
        id: welcome
        WelcomeStep {}
    }
    Component {
        id: howItWorks
        HowItWorksStep {}
    }
    Component {
        id: permission
        PermissionStep {}
    }
    Component {
        id: everywhere
        EverywhereStep {}
    }
    Component {
        id: hotkeys
        HotkeyStep {}
    }
    Component {
        id: findIt
        FindItStep {}
    }
    Component {
        id: done
        DoneStep {}
    }
}
