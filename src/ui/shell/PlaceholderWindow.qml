import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The prompt editor window until its own view arrives.
Pane {
    id: root

    required property string heading
    required property string detail
    required property string actionText
    signal action

    implicitWidth: 480
    implicitHeight: 260

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Label {
            text: root.heading
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Label {
            text: root.detail
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Item {
                Layout.fillWidth: true
            }
            Button {
                visible: root.actionText !== ""
                text: root.actionText
                onClicked: root.action()
            }
        }
    }
}
