import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The looping demonstration of select-and-click: in a mock window of an app the text is selected, the
// pointer clicks a row of the pictured Scrivlo menu, and the text is replaced. One cycle is 6.8 s; the loop
// pauses (and costs nothing) while the window is minimised or hidden, and starts over with the view.
ColumnLayout {
    id: root

    property int demo: TourContent.HowItWorks
    property bool captions: true

    // idle, selecting, moving, pressed, done
    property int phase: 0
    property int index: 0
    property real sweep: 0
    property real cursorX: 24
    property real cursorY: 64
    // How the properties move to the values a stage sets.
    property int motion: 300
    property int easing: Easing.InOutQuad

    readonly property demoExample example: TourContent.example(root.demo, root.index)
    readonly property bool onScreen: root.visible && root.Window.visibility !== Window.Minimized
                                     && root.Window.visibility !== Window.Hidden

    function stage(ms, ease, phase, sweep, x, y) {
        root.motion = ms;
        root.easing = ease;
        root.phase = phase;
        root.sweep = sweep;
        root.cursorX = x;
        root.cursorY = y;
    }

    function nextExample() {
        root.index += 1;
    }

    spacing: 18
    Accessible.role: Accessible.Animation
    Accessible.name: root.example.accessibleName

    Behavior on sweep {
        NumberAnimation { duration: root.motion; easing.type: root.easing }
    }
    Behavior on cursorX {
        NumberAnimation { duration: root.motion; easing.type: root.easing }
    }
    Behavior on cursorY {
        NumberAnimation { duration: root.motion; easing.type: root.easing }
    }

    SequentialAnimation {
        running: true
        paused: !root.onScreen
        loops: Animation.Infinite

        ScriptAction { script: root.stage(300, Easing.InOutQuad, 0, 0, 24, 64) }
        PauseAnimation { duration: 1000 }
        ScriptAction { script: root.stage(1200, Easing.InOutQuad, 1, 1, 300, 98) }
        PauseAnimation { duration: 1600 }
        ScriptAction { script: root.stage(800, Easing.InOutQuad, 2, 1, 470, 34 * root.example.targetRow + 49) }
        PauseAnimation { duration: 1000 }
        ScriptAction { script: root.stage(150, Easing.OutQuad, 3, 1, root.cursorX, root.cursorY) }
        PauseAnimation { duration: 400 }
        ScriptAction { script: root.stage(450, Easing.InOutQuad, 4, 0, root.cursorX, root.cursorY) }
        PauseAnimation { duration: 2800 }
        ScriptAction { script: root.nextExample() }
    }

    Item {
        implicitWidth: 556
        implicitHeight: 236
        Layout.alignment: Qt.AlignHCenter

        MockAppWindow {
            width: 350
            height: 236
            example: root.example
            sweep: root.sweep
            replaced: root.phase === 4
            motion: root.motion
        }
        Rectangle {
            x: 366
            width: 190
            height: 236
            radius: 12
            color: Qt.tint(Theme.background, Theme.primaryAt(0.03))
            border.width: 1
            border.color: Theme.primaryAt(0.08)

            DemoMenu {
                x: 8
                width: parent.width - 16
                highlighted: root.phase === 2 || root.phase === 3 ? root.example.targetRow : -1
            }
        }
        Item {
            x: root.cursorX
            y: root.cursorY
            scale: root.phase === 3 ? 0.85 : 1

            Behavior on scale {
                NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
            }
            Symbol {
                x: 1
                y: 2
                name: "cursorarrow"
                size: 18
                color: Qt.rgba(0, 0, 0, 0.25)
            }
            Symbol {
                name: "cursorarrow"
                size: 18
            }
        }
        Rectangle {
            x: 22
            y: root.phase === 4 ? 192 : 204
            opacity: root.phase === 4 ? 1 : 0
            visible: opacity > 0
            width: badge.implicitWidth + 20
            height: badge.implicitHeight + 10
            radius: height / 2
            color: Theme.primary

            Behavior on y {
                NumberAnimation { duration: 450; easing.type: Easing.InOutQuad }
            }
            Behavior on opacity {
                NumberAnimation { duration: 450; easing.type: Easing.InOutQuad }
            }
            Row {
                id: badge
                anchors.centerIn: parent
                spacing: 5
                Symbol {
                    name: "checkmark.circle.fill"
                    size: 12
                    color: Theme.background
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Replaced in place"
                    font.pointSize: Theme.subhead
                    font.weight: Font.DemiBold
                    color: Theme.background
                    Accessible.ignored: true
                }
            }
        }
    }
    DemoCaptions {
        visible: root.captions
        active: [0, 1, 2, 2, 3][root.phase]
        Layout.alignment: Qt.AlignHCenter
    }
}
