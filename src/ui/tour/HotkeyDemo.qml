pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The looping demonstration of the hot key: Ctrl, Alt and Space go down one by one, the sidebar slides into
// a miniature screen, the keys come up and the sidebar leaves. One cycle is 5.25 s; it pauses while the
// window is minimised or hidden.
ColumnLayout {
    id: root

    property var keys: ["Ctrl", "Alt", "Space"]
    property int pressed: 0
    property bool sidebarIn: false
    readonly property bool onScreen: root.visible && root.Window.visibility !== Window.Minimized
                                     && root.Window.visibility !== Window.Hidden

    function show(keysDown, sidebar) {
        root.pressed = keysDown;
        root.sidebarIn = sidebar;
    }

    spacing: 18
    Accessible.role: Accessible.Animation
    Accessible.name: "Animation: pressing Ctrl, Alt and Space opens the Scrivlo sidebar."

    SequentialAnimation {
        running: true
        paused: !root.onScreen
        loops: Animation.Infinite

        PauseAnimation { duration: 900 }
        ScriptAction { script: root.show(1, root.sidebarIn) }
        PauseAnimation { duration: 350 }
        ScriptAction { script: root.show(2, root.sidebarIn) }
        PauseAnimation { duration: 350 }
        ScriptAction { script: root.show(3, root.sidebarIn) }
        PauseAnimation { duration: 350 }
        ScriptAction { script: root.show(root.pressed, true) }
        PauseAnimation { duration: 500 }
        ScriptAction { script: root.show(0, root.sidebarIn) }
        PauseAnimation { duration: 2200 }
        ScriptAction { script: root.show(root.pressed, false) }
        PauseAnimation { duration: 600 }
    }

    Row {
        spacing: 8
        Layout.alignment: Qt.AlignHCenter

        Repeater {
            model: root.keys
            delegate: Item {
                id: key
                required property string modelData
                required property int index
                readonly property bool down: index < root.pressed
                width: Math.max(48, label.implicitWidth + (modelData.length >= 2 ? 28 : 0))
                height: 46 + 2

                Rectangle {
                    visible: !key.down
                    y: 2
                    width: parent.width
                    height: 46
                    radius: 9
                    color: Qt.rgba(0, 0, 0, 0.08)
                }
                Rectangle {
                    y: key.down ? 2 : 0
                    width: parent.width
                    height: 46
                    radius: 9
                    color: key.down ? Theme.primary : Qt.tint(Theme.background, Theme.primaryAt(0.06))
                    border.width: 1
                    border.color: Theme.primaryAt(0.14)

                    Behavior on y {
                        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
                    }
                    Behavior on color {
                        ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
                    }
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: key.modelData
                        font.pointSize: Theme.title
                        font.weight: Font.DemiBold
                        color: key.down ? Theme.background : Theme.primary
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
    Rectangle {
        implicitWidth: 400
        implicitHeight: 180
        radius: 12
        clip: true
        Layout.alignment: Qt.AlignHCenter
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.tint(Theme.background, Theme.primaryAt(0.05)) }
            GradientStop { position: 1; color: Qt.tint(Theme.background, Theme.primaryAt(0.11)) }
        }

        Rectangle {
            width: 130
            height: parent.height - 20
            y: 10
            x: parent.width - width - 10 + (root.sidebarIn ? 0 : 160)
            opacity: root.sidebarIn ? 1 : 0
            radius: 10
            color: Theme.background
            border.width: 1
            border.color: Theme.primaryAt(0.08)

            Behavior on x {
                NumberAnimation {
                    duration: root.sidebarIn ? 400 : 300
                    easing.type: root.sidebarIn ? Easing.OutBack : Easing.InQuad
                    easing.overshoot: 0.6
                }
            }
            Behavior on opacity {
                NumberAnimation { duration: root.sidebarIn ? 400 : 300 }
            }
            DemoMenu {
                x: 10
                y: 6
                width: parent.width - 20
                headerHeight: 22
                logoSpacing: 5
                rowHeight: 22
                symbolSize: 9
                symbolColumn: 12
                titleSize: 10
                rowRadius: 5
                rowOpacity: 0.05
                spacing: 3
            }
        }
    }
}
