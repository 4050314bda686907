#include "platform/hotkeygrabber.h"
#include "platform/linux/linuxplatform.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// Hot keys on a real X server, pressed with xdotool as a user would press them.
class TestX11HotKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pressesReachTheGrabber();
    void aCombinationHeldElsewhereIsRefused();

private:
    static void press(const char *keys)
    {
        QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", QString::fromLatin1(keys)}) == 0);
    }
};

void TestX11HotKeys::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs the X server of scripts/test's session");
}

void TestX11HotKeys::pressesReachTheGrabber()
{
    LinuxPlatform platform;
    QVERIFY(platform.hasX11());
    HotKeyGrabber &grabber = platform.hotKeys();
    QVERIFY(grabber.grab(2, Qt::ControlModifier | Qt::AltModifier, Qt::Key_2, {}));
    QVERIFY(grabber.grab(100, Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space, {}));
    QSignalSpy pressed(&grabber, &HotKeyGrabber::pressed);

    press("ctrl+alt+2");
    QTRY_COMPARE(pressed.size(), 1);
    QCOMPARE(pressed.takeFirst().first().toInt(), 2);
    press("ctrl+alt+space");
    QTRY_COMPARE(pressed.size(), 1);
    QCOMPARE(pressed.takeFirst().first().toInt(), 100);

    // Caps Lock on changes nothing.
    press("Caps_Lock");
    press("ctrl+alt+2");
    QTRY_COMPARE(pressed.size(), 1);
    press("Caps_Lock");
    pressed.clear();

    // Other combinations are not ours.
    press("ctrl+2");
    press("alt+2");
    QTest::qWait(200);
    QCOMPARE(pressed.size(), 0);
}

void TestX11HotKeys::aCombinationHeldElsewhereIsRefused()
{
    // Another client takes Ctrl+Alt+3 first.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    LinuxPlatform platform;
    HotKeyGrabber &grabber = platform.hotKeys();
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0x33); // "3"
    QVERIFY(codes && *codes != XCB_NO_SYMBOL);
    const xcb_keycode_t code = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_void_cookie_t cookie = xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, code,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    QVERIFY(!xcb_request_check(other, cookie));

    QVERIFY(!grabber.grab(3, Qt::ControlModifier | Qt::AltModifier, Qt::Key_3, {}));
    QVERIFY(grabber.grab(4, Qt::ControlModifier | Qt::AltModifier, Qt::Key_4, {}));
    xcb_disconnect(other);
}

QTEST_MAIN(TestX11HotKeys)
#include "tst_x11hotkeys.moc"
