import QtQuick
import QtQuick.Layouts
import Scrivlo.App

// The last step: the cheat sheet.
ColumnLayout {
    spacing: 22

    StepTitle {
        eyebrow: "You're ready"
        title: "That's everything you need."
        subtitle: "Here's the cheat sheet. Reopen this tour anytime from the ? in the sidebar."
    }
    GridLayout {
        columns: 2
        rowSpacing: 14
        columnSpacing: 14
        Layout.fillWidth: true
        Layout.fillHeight: false // its tips fill their rows, not the step

        Repeater {
            model: [
                { symbol: "cursorarrow.rays", title: "Select text \u2192 click a prompt", text: "In the sidebar, or the small Scrivlo button that pops up next to your selection." },
                { symbol: "keyboard", title: "Ctrl+Alt+Space", text: "Open or hide the sidebar, anywhere." },
                { symbol: "number", title: "Ctrl+Alt+1 \u2026 9", text: "Run prompts 1\u20139 on your selection directly." },
                { symbol: "plus.circle", title: "Make your own prompts", text: "Click + in the sidebar. They sync to all your computers and your iPhone." },
                { symbol: "key", title: "Unlimited runs", text: "50 free Scrivlo AI runs a day, or add your own AI key in Settings \u2192 AI Model." },
                { symbol: "questionmark.circle", title: "Need help?", text: TourContent.helpText }
            ]
            delegate: InfoCard {
                required property var modelData
                symbol: modelData.symbol
                title: modelData.title
                text: modelData.text
                Layout.fillWidth: true
                Layout.preferredWidth: 1 // equal columns
                Layout.fillHeight: true // as high as the highest of its row
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
