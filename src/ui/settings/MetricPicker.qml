import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App

// The chart's measure as a segmented picker: one checkable button per measure.
RowLayout {
    spacing: 0

    Repeater {
        model: [StatsController.Time, StatsController.Tokens, StatsController.Runs]
        delegate: Button {
            required property int modelData
            text: StatsController.metricLabel(modelData)
            checkable: true
            checked: StatsController.metric === modelData
            autoExclusive: true
            font.pointSize: Theme.caption
            Layout.fillWidth: true
            onClicked: StatsController.metric = modelData
        }
    }
}
