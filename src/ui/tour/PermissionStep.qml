import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The third step: the one permission, in words that follow whether it is granted (the application model
// checks every 1.5 s), what Linux needs for it and whether this session has it, and the privacy promise.
ColumnLayout {
    id: root

    readonly property bool granted: AppModel.accessibilityOk

    spacing: 22
    Component.onCompleted: GeneralSettingsController.reload()

    StepTitle {
        eyebrow: "One-time setup"
        title: TourContent.permissionTitle(root.granted)
        subtitle: TourContent.permissionSubtitle(root.granted)
    }
    RowLayout {
        spacing: 28
        Layout.fillWidth: true

        ColumnLayout {
            spacing: 14
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop

            Row {
                visible: root.granted
                spacing: 6
                Symbol {
                    name: "checkmark.circle.fill"
                    size: 15
                    color: "#2f9e44"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Accessibility is allowed"
                    font.pointSize: Theme.title3
                    font.weight: Font.DemiBold
                    color: "#2f9e44"
                }
            }
            Text {
                visible: !root.granted
                text: "Click the button, switch Scrivlo on in the list, and come back. This page updates by itself."
                font.pointSize: Theme.body
                color: Theme.primary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            PrimaryButton {
                visible: !root.granted
                text: "Allow Accessibility"
                onClicked: {
                    TourContent.requestTrust();
                    GeneralSettingsController.reload();
                }
            }
            Text {
                visible: !root.granted
                text: "You can also do this later from the sidebar or Settings."
                font.pointSize: Theme.subhead
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            NeedRow {
                met: GeneralSettingsController.x11Session || GeneralSettingsController.waylandSession
                text: GeneralSettingsController.sessionStatus
            }
            NeedRow {
                met: GeneralSettingsController.accessibilityBusOn
                text: GeneralSettingsController.busStatus
            }
            // On Wayland: what the desktop offers through its portals, and the one permission it may still ask.
            NeedRow {
                visible: text !== ""
                met: !GeneralSettingsController.shortcutsMissing
                text: GeneralSettingsController.shortcutsStatus
            }
            NeedRow {
                visible: text !== ""
                met: GeneralSettingsController.typingAllowed
                text: GeneralSettingsController.pasteStatus
            }
            SoftButton {
                visible: GeneralSettingsController.canAllowTyping
                text: "Allow Typing…"
                onClicked: GeneralSettingsController.allowTyping()
            }
        }
        Rectangle {
            Layout.preferredWidth: 300
            Layout.alignment: Qt.AlignTop
            implicitHeight: privacy.implicitHeight + 32
            radius: 12
            color: Theme.primaryAt(0.04)

            ColumnLayout {
                id: privacy
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10

                Row {
                    spacing: 6
                    Symbol {
                        name: "lock.shield"
                        size: 13
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: "Your privacy"
                        font.pointSize: Theme.body
                        font.weight: Font.DemiBold
                        color: Theme.primary
                    }
                }
                Text {
                    text: "Scrivlo only reads the text you selected, and only when you run a prompt. It doesn't watch your typing or read your screen. Text goes only to the AI model you choose and isn't stored."
                    font.pointSize: Theme.subhead
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }

    component NeedRow: RowLayout {
        id: need
        property bool met
        property string text
        spacing: 6
        Layout.fillWidth: true
        Symbol {
            name: need.met ? "checkmark.circle.fill" : "exclamationmark.circle"
            size: 12
            color: need.met ? "#2f9e44" : Theme.orange
            Layout.alignment: Qt.AlignTop
        }
        Text {
            text: need.text
            font.pointSize: Theme.subhead
            color: Theme.secondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
