import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The fifth step: the sidebar's hot key, shown by the looping demonstration, and the user's first prompts
// with the keys that run them directly.
ColumnLayout {
    spacing: 22

    StepTitle {
        eyebrow: "Even faster"
        title: "Press Ctrl+Alt+Space to open Scrivlo from any app."
        subtitle: "Hold Ctrl and Alt, then press Space. Press it again to hide the sidebar."
    }
    RowLayout {
        spacing: 30
        Layout.fillWidth: true

        HotkeyDemo {
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop

            Text {
                text: "Bonus: skip the sidebar"
                font.pointSize: Theme.headline
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                text: "Select text and press Ctrl+Alt with a number to run that prompt directly."
                font.pointSize: Theme.body
                color: Theme.secondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.bottomMargin: 4
            }
            Repeater {
                model: TourContent.hotkeyRows
                delegate: RowLayout {
                    id: row
                    required property tourLine modelData
                    spacing: 8
                    KeyCaps {
                        keys: row.modelData.keys
                    }
                    Text {
                        text: row.modelData.title
                        font.pointSize: Theme.body
                        color: Theme.primary
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
