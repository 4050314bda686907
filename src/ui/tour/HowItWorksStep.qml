import QtQuick
import QtQuick.Layouts
import Scrivlo.App

// The second step: select, click, replaced, shown by the looping demonstration with its captions.
ColumnLayout {
    spacing: 24

    StepTitle {
        eyebrow: "How it works"
        title: "Select the text. Click a prompt. That's it."
        subtitle: "Scrivlo reads the text you selected, runs your prompt, and puts the result right back in its place."
    }
    SelectClickDemo {
        demo: TourContent.HowItWorks
        captions: true
        Layout.alignment: Qt.AlignHCenter
    }
    Item {
        Layout.fillHeight: true
    }
}
