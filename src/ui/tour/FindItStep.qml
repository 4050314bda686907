import QtQuick
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The sixth step: the five ways in, beside a miniature screen whose edge tab keeps swelling and shrinking.
ColumnLayout {
    spacing: 22

    StepTitle {
        eyebrow: "Always within reach"
        title: "Scrivlo is always one click away, on every screen."
        subtitle: "It opens on the screen where you're writing."
    }
    RowLayout {
        spacing: 30
        Layout.fillWidth: true

        MiniScreen {
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter

            Repeater {
                model: [
                    { symbol: "rectangle.portrait.righthalf.inset.filled", title: "The faint tab on the right edge", text: "Point at it and it brightens. Click to open. You can make it clearer in Settings." },
                    { symbol: "menubar.rectangle", title: "The Scrivlo icon in the system tray", text: "Some desktops hide tray icons. That's what the tab is for." },
                    { symbol: "keyboard", title: "Ctrl+Alt+Space from any app", text: "The fastest way." },
                    { symbol: "cursorarrow.click.2", title: "The button next to your selection", text: "Select text anywhere and a small Scrivlo button appears. Click it to pick a prompt." },
                    { symbol: "iphone", title: "On iPhone too", text: TourContent.phoneText }
                ]
                delegate: RowLayout {
                    id: way
                    required property var modelData
                    spacing: 0
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: way.modelData.title
                    Accessible.description: way.modelData.text

                    Item {
                        implicitWidth: 24
                        implicitHeight: 16
                        Layout.alignment: Qt.AlignTop
                        Symbol {
                            name: way.modelData.symbol
                            size: 16
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text {
                            text: way.modelData.title
                            font.pointSize: Theme.headline
                            font.weight: Font.DemiBold
                            color: Theme.primary
                        }
                        Text {
                            text: way.modelData.text
                            font.pointSize: Theme.subhead
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
