#include "core/appsettings.h"
#include "desktop/textbridge.h"
#include "fakes.h"
#include "gtkeditor.h"
#include "platform/fake/fakedesktop.h"
#include "platform/linux/linuxplatform.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// The text bridge against a real GTK editor on the X server of the test session: the copy path (with
// accessibility out of the picture), paste, undo, and the user's clipboard kept byte for byte.
class TestDesktopBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void capturesThroughCopyAndKeepsTheClipboard();
    void heldModifiersDoNotLeakIntoTheChord();
    void replacesAndUndoes();
    void aPasteTheApplicationIgnoresKeepsTheAnswer();

private:
    [[nodiscard]] std::optional<QString> selectAllAndCapture();
    static void keys(const QString &chord)
    {
        QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", chord}) == 0);
    }

    QTemporaryDir m_dir;
    QProcess m_editor;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<LinuxPlatform> m_platform;
    ActiveWindowTracker *m_desktop = nullptr;
    ClipboardAccess *m_clipboard = nullptr;
    FakeAccessibility m_accessibility; // answers nothing: every read takes the copy path
    std::unique_ptr<TextBridge> m_bridge;
    const ClipboardSnapshot m_users{
        {{"image/png", QByteArray("\x89PNG\r\n\x1a\n-not-really-", 20)}, {"text/plain", "the user's own words"}}};
};

void TestDesktopBridge::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs the X server of scripts/test's session");
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir.filePath("Scrivlo.conf"));
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(m_platform->hasX11());
    m_desktop = &m_platform->windows();
    m_clipboard = &m_platform->clipboard();

    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "  Hello world ", *m_desktop));
    QCOMPARE(m_desktop->activeWindow()->windowClass, QStringLiteral("L3afpad"));
    m_bridge = std::make_unique<TextBridge>(TextBridge::Platform{*m_desktop, m_platform->input(),
                                                                 m_platform->modifiers(), *m_clipboard, m_accessibility,
                                                                 m_platform->screens(), m_platform->primary()},
                                            *m_settings);
    QCOMPARE(m_bridge->lastApp()->pid, m_editor.processId());
}

void TestDesktopBridge::cleanupTestCase()
{
    m_editor.kill();
    m_editor.waitForFinished();
}

std::optional<QString> TestDesktopBridge::selectAllAndCapture()
{
    keys("ctrl+a");
    return runTask(m_bridge->captureSelection());
}

void TestDesktopBridge::capturesThroughCopyAndKeepsTheClipboard()
{
    runTask(m_clipboard->restore(m_users));
    QTRY_VERIFY(m_clipboard->text() == QStringLiteral("the user's own words"));
    QCOMPARE(selectAllAndCapture(), QStringLiteral("  Hello world "));

    const ClipboardSnapshot after = m_clipboard->snapshot();
    for (const auto &[format, bytes] : m_users.formats) {
        const auto same = std::find_if(after.formats.begin(), after.formats.end(),
                                       [&](const auto &entry) { return entry.first == format; });
        QVERIFY2(same != after.formats.end(), qPrintable(format));
        QCOMPARE(same->second, bytes);
    }
}

void TestDesktopBridge::heldModifiersDoNotLeakIntoTheChord()
{
    // Ctrl and Alt still down from a hot key: the copy must still arrive as a plain Ctrl+C.
    keys("ctrl+a");
    QVERIFY(QProcess::execute("xdotool", {"keydown", "ctrl", "alt"}) == 0);
    const auto captured = runTask(m_bridge->captureSelection());
    QVERIFY(QProcess::execute("xdotool", {"keyup", "ctrl", "alt"}) == 0);
    QCOMPARE(captured, QStringLiteral("  Hello world "));
    QCOMPARE(selectAllAndCapture(), QStringLiteral("  Hello world ")); // nothing was typed into the text
}

void TestDesktopBridge::replacesAndUndoes()
{
    runTask(m_clipboard->restore(m_users));
    keys("ctrl+a");
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("Replaced."))), TextBridge::Paste::Taken);
    QCOMPARE(m_clipboard->text(), QStringLiteral("the user's own words")); // back 700 ms after the paste
    QCOMPARE(selectAllAndCapture(), QStringLiteral("Replaced."));

    runTask(m_bridge->undoLastPaste());
    QCOMPARE(selectAllAndCapture(), QStringLiteral("  Hello world "));

    m_settings->setRestoreClipboard(false);
    keys("ctrl+a");
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("Kept."))), TextBridge::Paste::Taken);
    QCOMPARE(m_clipboard->text(), QStringLiteral("Kept.")); // the result stays on the clipboard
    m_settings->setRestoreClipboard(true);
}

void TestDesktopBridge::aPasteTheApplicationIgnoresKeepsTheAnswer()
{
    // An editor that never fetches the clipboard on Ctrl+V, like Writer when it pastes a stale copy of its
    // own: the bridge says so, and leaves the answer on the clipboard instead of putting the user's back.
    runTask(m_clipboard->restore(m_users));
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(QT_EDITOR), {"--ignore-paste", "Original."});
    // The bridge learns of the new window from the window manager's notification, a moment after it is active.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->lastApp()->pid, editor.processId(), 10000);
    keys("ctrl+a");
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("Answer."))), TextBridge::Paste::Ignored);
    QCOMPARE(m_clipboard->text(), QStringLiteral("Answer."));
    QCOMPARE(selectAllAndCapture(), QStringLiteral("Original."));
    editor.kill();
    editor.waitForFinished();
}

QTEST_MAIN(TestDesktopBridge)
#include "tst_desktopbridge.moc"
