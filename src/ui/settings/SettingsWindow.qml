import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// The settings window: five tabs whose selection follows SettingsWindowController.tab both ways. Each pane
// hears when it is shown, so that it reads the current state afresh.
Pane {
    id: root

    implicitWidth: 600
    implicitHeight: 560
    padding: 0
    // The controls inside take their colours from here, so that they follow the theme's light or dark.
    palette.window: Theme.background
    palette.windowText: Theme.primary
    palette.text: Theme.primary
    palette.base: Theme.background
    palette.button: Qt.tint(Theme.background, Theme.primaryAt(0.08))
    palette.mid: Qt.tint(Theme.background, Theme.primaryAt(0.25))
    palette.midlight: Qt.tint(Theme.background, Theme.primaryAt(0.12))
    palette.dark: Qt.tint(Theme.background, Theme.primaryAt(0.45))
    palette.light: Theme.background
    palette.buttonText: Theme.primary
    palette.placeholderText: Theme.tertiary
    palette.toolTipBase: Theme.background
    palette.toolTipText: Theme.primary
    background: Rectangle {
        color: Theme.background
    }

    readonly property var panes: [general, aiModel, stats, phone, account]

    function showCurrent() {
        const pane = root.panes[SettingsWindowController.tab];
        if (pane)
            pane.shown();
    }

    Component.onCompleted: root.showCurrent()

    Connections {
        target: SettingsWindowController
        function onTabChanged() {
            root.showCurrent();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            Layout.fillWidth: true
            currentIndex: SettingsWindowController.tab
            onCurrentIndexChanged: SettingsWindowController.tab = currentIndex

            Repeater {
                model: [
                    { label: "General", symbol: "gearshape" },
                    { label: "AI Model", symbol: "cpu" },
                    { label: "Stats", symbol: "chart.bar.xaxis" },
                    { label: "Phone", symbol: "iphone" },
                    { label: "Account", symbol: "person.crop.circle" }
                ]
                delegate: SettingsTab {
                    required property var modelData
                    label: modelData.label
                    symbol: modelData.symbol
                }
            }
        }

        StackLayout {
            currentIndex: tabs.currentIndex
            Layout.fillWidth: true
            Layout.fillHeight: true

            GeneralPane {
                id: general
            }
            AiModelPane {
                id: aiModel
            }
            StatsPane {
                id: stats
            }
            PhonePane {
                id: phone
            }
            AccountPane {
                id: account
            }
        }
    }
}
