import QtQuick
import QtQuick.Layouts
import Scrivlo.App

// The first step: a greeting by first name, three benefits and the user's own apps.
ColumnLayout {
    spacing: 26

    StepTitle {
        eyebrow: "Welcome"
        title: TourContent.welcomeTitle
        subtitle: "Scrivlo rewrites text right where you're writing: fix it, shorten it, make it professional, reply to it. This quick tour shows you how. Just click Next."
    }
    RowLayout {
        spacing: 14
        Layout.fillWidth: true
        Layout.fillHeight: false // its cards fill the row, not the step

        Repeater {
            model: [
                { symbol: "cursorarrow.rays", title: "Two clicks", text: "Select text, click a prompt. Done." },
                { symbol: "square.stack.3d.up", title: "Every app", text: "Mail, Slack, Notes, your browser and more." },
                { symbol: "person.crop.circle.badge.checkmark", title: "Your prompts", text: "Use ours or write your own. They sync everywhere." }
            ]
            delegate: InfoCard {
                required property var modelData
                stacked: true
                symbol: modelData.symbol
                title: modelData.title
                text: modelData.text
                Layout.fillWidth: true
                Layout.preferredWidth: 1 // equal shares
                Layout.fillHeight: true // as high as the highest of its row
            }
        }
    }
    ColumnLayout {
        spacing: 10

        Text {
            text: "Works in the apps you already use, like these on your computer:"
            font.pointSize: Theme.body
            color: Theme.secondary
        }
        AppIconStrip {
            apps: TourContent.apps
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
