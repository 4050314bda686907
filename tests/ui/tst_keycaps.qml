import QtQuick
import QtTest
import Scrivlo.Ui

TestCase {
    name: "KeyCaps"
    when: windowShown

    Component {
        id: capsComponent
        KeyCaps {}
    }

    function test_sizesToItsKeysWithPadding() {
        const caps = createTemporaryObject(capsComponent, this, { keys: "Ctrl Alt Space" })
        verify(caps)
        compare(caps.Accessible.name, "Ctrl Alt Space")
        verify(caps.implicitWidth > 12)
        const wider = createTemporaryObject(capsComponent, this, { keys: "Ctrl Alt Space Space" })
        verify(wider.implicitWidth > caps.implicitWidth)
    }
}
