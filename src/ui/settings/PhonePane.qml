import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Scrivlo.App
import Scrivlo.Ui

// Phone: the setup page as a QR code and a link, the steps on the phone, and whether a phone is connected.
PaneScroll {
    id: root

    onShown: PhoneSettingsController.refresh()

    Caption {
        text: "Use your prompts on iPhone and iPad from the Share menu of any app. Setup takes about a minute and happens on the phone. No key to copy."
        font.pointSize: Theme.body
        opacity: 1
    }

    SettingsSection {
        title: "Set up on your iPhone or iPad"

        RowLayout {
            spacing: 18

            QrCodeView {
                text: PhoneSettingsController.qrSource
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 10
                Layout.fillWidth: true

                Label {
                    text: "Point your iPhone camera at the code."
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Caption {
                    text: "Or open <b>" + PhoneSettingsController.setupAddress + "</b> on the phone."
                    textFormat: Text.StyledText
                }
                Caption {
                    visible: text !== ""
                    text: PhoneSettingsController.reachNote
                    color: Theme.primary
                }
                Step {
                    number: 1
                    title: "Sign in with your Scrivlo account"
                }
                Step {
                    number: 2
                    title: "Tap <b>Add Scrivlo to Shortcuts</b>"
                }
                Step {
                    number: 3
                    title: "Tap <b>Connect</b>"
                }
                RowLayout {
                    SoftButton {
                        text: PhoneSettingsController.copyText
                        onClicked: PhoneSettingsController.copyLink()
                    }
                    SoftButton {
                        text: "Open page"
                        onClicked: Qt.openUrlExternally(PhoneSettingsController.setupUrl)
                    }
                }
            }
        }
    }

    SettingsSection {
        title: "Then, in any app"

        Step {
            circled: true
            number: 1
            title: "Select text, tap <b>Share…</b>"
            detail: "Don't see it? Tap › in the little menu."
        }
        Step {
            circled: true
            number: 2
            title: "Tap <b>Scrivlo</b>"
            detail: "In the row of round buttons in the Share sheet."
        }
        Step {
            circled: true
            number: 3
            title: "Pick a prompt"
            detail: "Like Fix grammar or Make shorter."
        }
        Step {
            circled: true
            number: 4
            title: "Paste the result"
            detail: "It's already copied for you."
        }
    }

    SettingsSection {
        title: "On Android"

        Caption {
            text: PhoneSettingsController.androidText
            font.pointSize: Theme.subhead
        }
    }

    PhoneConnectionSection {}

    Caption {
        text: PhoneSettingsController.footnote
    }
}
