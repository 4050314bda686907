#include "core/appsettings.h"
#include "desktop/textbridge.h"
#include "fakes.h"
#include "gtkeditor.h"
#include "platform/fake/fakedesktop.h"
#include "platform/linux/atspireader.h"
#include "platform/linux/x11desktop.h"
#include "platform/qtclipboard.h"
#include "platform/qtscreens.h"
#include "taskrunner.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Reading the selection of a real GTK editor through AT-SPI: the text with its edge whitespace, where it
// is on screen, and the clipboard never touched.
class TestAtspi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readsTheSelectionWithoutTheClipboard();
    void readsAQtEditor();
    void reportsPasswordFields();
    void debugCommandTellsWhatItSees();

private:
    void startQtEditor(QProcess &editor, const QStringList &args);

    QTemporaryDir m_dir;
    QProcess m_editor;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<X11Desktop> m_desktop;
};

void TestAtspi::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs the X server and accessibility bus of scripts/test's session");
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir.filePath("Scrivlo.conf"));
    m_desktop = std::make_unique<X11Desktop>();
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "  Hello world ", *m_desktop));
}

void TestAtspi::cleanupTestCase()
{
    m_editor.kill();
    m_editor.waitForFinished();
}

void TestAtspi::readsTheSelectionWithoutTheClipboard()
{
    AtspiReader reader;
    QtClipboard clipboard;
    QtScreens screens;
    TextBridge bridge(TextBridge::Platform{*m_desktop, *m_desktop, *m_desktop, clipboard, reader, screens, *m_desktop},
                      *m_settings);
    QCOMPARE(bridge.lastApp()->pid, m_editor.processId());
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0);
    QTRY_VERIFY(reader.focused(m_editor.processId(), std::chrono::milliseconds(1000))
                && reader.focused(m_editor.processId(), std::chrono::milliseconds(1000))->selectedText);

    const quint64 before = clipboard.changeCount();
    QCOMPARE(runTask(bridge.captureSelection()), QStringLiteral("  Hello world ")); // edge whitespace kept
    QTest::qWait(100);
    QCOMPARE(clipboard.changeCount(), before);

    const auto focused = reader.focused(m_editor.processId(), std::chrono::milliseconds(1000));
    QVERIFY(focused);
    QVERIFY(!focused->secure);
    QVERIFY(focused->selectionRect && focused->selectionRect->width() > 0);
    QVERIFY(focused->windowRect && focused->windowRect->contains(*focused->selectionRect));
    QCOMPARE(bridge.workingRect(), focused->selectionRect);
    QCOMPARE(bridge.workingScreen(), 0);
    QCOMPARE(reader.focused(QCoreApplication::applicationPid(), std::chrono::milliseconds(200)), std::nullopt);
}

void TestAtspi::startQtEditor(QProcess &editor, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(QT_EDITOR), args);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->activeWindow() && m_desktop->activeWindow()->pid == editor.processId(), 10000);
}

void TestAtspi::readsAQtEditor()
{
    // A Qt application offers no Collection interface: the reader walks its tree. The copy path must
    // find the same text.
    QProcess editor;
    startQtEditor(editor, {"  Qt words "});
    AtspiReader reader;
    FakeAccessibility silent;
    QtClipboard clipboard;
    QtScreens screens;
    TextBridge viaAccessibility({*m_desktop, *m_desktop, *m_desktop, clipboard, reader, screens, *m_desktop},
                                *m_settings);
    TextBridge viaCopy({*m_desktop, *m_desktop, *m_desktop, clipboard, silent, screens, *m_desktop}, *m_settings);
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0);

    const quint64 before = clipboard.changeCount();
    QTRY_COMPARE_WITH_TIMEOUT(runTask(viaAccessibility.captureSelection()), QStringLiteral("  Qt words "), 10000);
    QCOMPARE(clipboard.changeCount(), before);
    QCOMPARE(runTask(viaCopy.captureSelection()), QStringLiteral("  Qt words "));
    editor.kill();
    editor.waitForFinished();
}

void TestAtspi::reportsPasswordFields()
{
    QProcess field;
    startQtEditor(field, {"--password", "hunter2"});
    AtspiReader reader;
    std::optional<FocusedText> focused;
    QTRY_VERIFY_WITH_TIMEOUT((focused = reader.focused(field.processId(), std::chrono::milliseconds(1000))).has_value(),
                             10000);
    QVERIFY(focused->secure);
    field.kill();
    field.waitForFinished();
}

void TestAtspi::debugCommandTellsWhatItSees()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->activeWindow() && m_desktop->activeWindow()->pid == m_editor.processId(),
                             10000);
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0);
    QProcess debug;
    debug.start(QStringLiteral(SCRIVLO_BINARY), {"debug", "selection"});
    QVERIFY(debug.waitForFinished(20000));
    const QString out = QString::fromUtf8(debug.readAllStandardOutput());
    QCOMPARE(debug.exitCode(), 0);
    QVERIFY2(out.contains("Window: L3afpad"), qPrintable(out));
    QVERIFY2(out.contains("Copy and paste: Ctrl+C and Ctrl+V"), qPrintable(out));
    QVERIFY2(out.contains("Accessibility: selected text \"  Hello world \" (14 characters)"), qPrintable(out));
    QVERIFY2(out.contains("password field: no"), qPrintable(out));
    QVERIFY2(out.contains("Copy fallback: \"  Hello world \""), qPrintable(out));
}

QTEST_MAIN(TestAtspi)
#include "tst_atspi.moc"
