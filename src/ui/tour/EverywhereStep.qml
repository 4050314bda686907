import QtQuick
import QtQuick.Layouts
import Scrivlo.App

// The fourth step: the same two clicks in four different apps.
ColumnLayout {
    spacing: 24

    StepTitle {
        eyebrow: "Works everywhere"
        title: "Same two clicks, in every app."
        subtitle: "Emails, chats, notes, documents, web pages: anywhere you can select text."
    }
    SelectClickDemo {
        demo: TourContent.Everywhere
        captions: false
        Layout.alignment: Qt.AlignHCenter
    }
    Item {
        Layout.fillHeight: true
    }
}
