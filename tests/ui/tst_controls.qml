import QtQuick
import QtTest
import Scrivlo.App
import Scrivlo.Ui

// The shared controls' rules that are more than looks: fills by state, sizes, names for accessibility.
TestCase {
    name: "Controls"
    when: windowShown
    width: 400
    height: 400

    Component { id: primary; PrimaryButton { text: "Sign in" } }
    Component { id: soft; SoftButton { text: "Copy"; symbol: "doc.on.doc" } }
    Component { id: iconButton; IconButton { symbol: "xmark"; help: "Close"; size: 22 } }
    Component { id: logo; LogoMark {} }
    Component { id: field; Field { label: "Password"; secret: true } }

    function test_primaryButtonFills() {
        const button = createTemporaryObject(primary, this)
        compare(button.background.color.a, 1.0)
        compare(button.Accessible.name, "Sign in")
        // Only as wide as its label plus 16 pt each side, unless full width.
        compare(button.implicitWidth, button.contentItem.implicitWidth + 32)
        button.down = true
        fuzzyCompare(button.background.color.a, 0.75, 0.01)
        button.enabled = false // disabled: 0.3, pressed or not
        fuzzyCompare(button.background.color.a, 0.3, 0.01)
        button.down = undefined
        fuzzyCompare(button.background.color.a, 0.3, 0.01)
    }

    function test_busyPrimaryButtonIsDisabledAndKeepsItsSize() {
        const button = createTemporaryObject(primary, this)
        const width = button.implicitWidth
        let clicks = 0
        button.clicked.connect(() => ++clicks)
        button.busy = true
        verify(!button.enabled)
        compare(button.implicitWidth, width)
        mouseClick(button)
        compare(clicks, 0)
    }

    function test_softAndIconButtonsAreNamedAndKeyboardUsable() {
        const button = createTemporaryObject(soft, this)
        compare(button.Accessible.name, "Copy")
        fuzzyCompare(button.background.color.a, 0.07, 0.01)
        const round = createTemporaryObject(iconButton, this)
        compare(round.Accessible.name, "Close")
        compare(round.width, 22)
        let clicks = 0
        round.clicked.connect(() => ++clicks)
        round.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(clicks, 1)
    }

    function test_logoMarkStripes_data() {
        return [
            { tag: "size 10: the 1 pt minimum", size: 10, stripe: 1 },
            { tag: "size 44", size: 44, stripe: 44 * 0.06 },
        ]
    }
    function test_logoMarkStripes(data) {
        const mark = createTemporaryObject(logo, this, { size: data.size })
        const top = findChild(mark, "topStripe")
        const bottom = findChild(mark, "bottomStripe")
        fuzzyCompare(top.height, data.stripe, 0.001)
        fuzzyCompare(top.y, data.size * 0.11, 0.001)
        fuzzyCompare(bottom.y + bottom.height, data.size - data.size * 0.11, 0.001)
        fuzzyCompare(top.parent.width, data.size * 0.42, 0.001)
    }

    function test_secretFieldHidesItsText() {
        const input = createTemporaryObject(field, this)
        compare(input.Accessible.name, "Password")
        compare(input.echoMode, TextInput.Password)
        input.text = "hunter2"
        verify(input.displayText !== "hunter2")
    }

    function test_primaryAtFollowsThePalette() {
        const tint = Theme.primaryAt(0.05)
        fuzzyCompare(tint.a, 0.05, 0.01)
        compare(tint.r, Theme.primary.r)
    }
}
