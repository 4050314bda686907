import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// Stats: the seven- and thirty-day figures, the daily chart of one measure, and how time saved is estimated.
PaneScroll {
    id: root

    onShown: StatsController.refresh()

    RowLayout {
        spacing: 10
        Layout.fillWidth: true

        StatCard {
            title: "Time saved"
            symbol: "clock"
            week: StatsController.weekTime
            month: StatsController.monthTime
        }
        StatCard {
            title: "Tokens used"
            symbol: "number"
            week: StatsController.weekTokens
            month: StatsController.monthTokens
        }
        StatCard {
            title: "Prompts run"
            symbol: "play.circle"
            week: StatsController.weekRuns
            month: StatsController.monthRuns
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: chartColumn.implicitHeight + 32
        radius: 12
        color: Theme.primaryAt(0.04)

        ColumnLayout {
            id: chartColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            RowLayout {
                Label {
                    text: "Last 30 days"
                    font.pointSize: Theme.body
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                MetricPicker {
                    Layout.preferredWidth: 280
                }
            }
            StatsChart {
                Layout.fillWidth: true
                Layout.preferredHeight: 190
            }
            Caption {
                visible: StatsController.showsMinutesCaption
                text: "Minutes saved per day"
            }
        }
    }

    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        Label {
            text: "How time saved is estimated"
            font.pointSize: Theme.subhead
            font.weight: Font.DemiBold
        }
        Caption {
            text: "Writing a word yourself takes about 2.4 seconds (25 words per minute), plus 50% for thinking and editing. For each run we count the words Scrivlo wrote × 3.6 seconds, minus the time the run took."
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item {
            Layout.fillWidth: true
        }
        BusyIndicator {
            running: StatsController.refreshing
            visible: running
            implicitWidth: 22
            implicitHeight: 22
        }
        SoftButton {
            text: "Refresh"
            onClicked: StatsController.refresh()
        }
    }
}
