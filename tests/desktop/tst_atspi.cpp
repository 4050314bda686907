#include "core/appsettings.h"
#include "desktop/textbridge.h"
#include "fakes.h"
#include "gtkeditor.h"
#include "platform/fake/fakedesktop.h"
#include "platform/linux/linuxplatform.h"
#include "taskrunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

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
    void richTextFieldsGoThroughCopy();
    void readsAGtk4Editor();
    void aHungApplicationDoesNotHoldTheEventLoop();
    void debugCommandTellsWhatItSees();
    void debugCommandKeepsTheClipboard_data();
    void debugCommandKeepsTheClipboard();

private:
    void startQtEditor(QProcess &editor, const QStringList &args);
    [[nodiscard]] std::optional<FocusedText> read(qint64 pid)
    {
        return runTask(m_platform->accessibility().focused(pid, std::chrono::milliseconds(1000)));
    }
    [[nodiscard]] TextBridge::Platform parts(AccessibilityReader &accessibility)
    {
        return {m_platform->windows(), m_platform->input(),   m_platform->modifiers(), m_platform->clipboard(),
                accessibility,         m_platform->screens(), m_platform->primary()};
    }

    QTemporaryDir m_dir;
    QProcess m_editor;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<LinuxPlatform> m_platform;
};

void TestAtspi::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs the X server and accessibility bus of scripts/test's session");
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir.filePath("Scrivlo.conf"));
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(m_platform->hasX11());
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "  Hello world ", m_platform->windows()));
}

void TestAtspi::cleanupTestCase()
{
    m_editor.kill();
    m_editor.waitForFinished();
}

void TestAtspi::readsTheSelectionWithoutTheClipboard()
{
    ClipboardAccess &clipboard = m_platform->clipboard();
    TextBridge bridge(parts(m_platform->accessibility()), *m_settings);
    QCOMPARE(bridge.lastApp()->pid, m_editor.processId());
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0);
    QTRY_VERIFY(read(m_editor.processId()) && read(m_editor.processId())->selectedText);

    const quint64 before = clipboard.changeCount();
    QCOMPARE(runTask(bridge.captureSelection()), QStringLiteral("  Hello world ")); // edge whitespace kept
    QTest::qWait(100);
    QCOMPARE(clipboard.changeCount(), before);

    const auto focused = read(m_editor.processId());
    QVERIFY(focused);
    QVERIFY(!focused->secure);
    QVERIFY(focused->selectionRect && focused->selectionRect->width() > 0);
    QVERIFY(focused->windowRect && focused->windowRect->contains(*focused->selectionRect));
    QCOMPARE(runTask(bridge.workingRect()), focused->selectionRect);
    QCOMPARE(bridge.workingScreen(), 0);
    QCOMPARE(runTask(bridge.readWorkingScreen()), 0);
    QCOMPARE(runTask(m_platform->accessibility().focused(QCoreApplication::applicationPid(),
                                                         std::chrono::milliseconds(200))),
             std::nullopt);
}

void TestAtspi::startQtEditor(QProcess &editor, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(QT_EDITOR), args);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_platform->windows().activeWindow() && m_platform->windows().activeWindow()->pid == editor.processId(), 10000);
}

void TestAtspi::readsAQtEditor()
{
    // A Qt application offers no Collection interface: the reader walks its tree. The copy path must
    // find the same text.
    QProcess editor;
    startQtEditor(editor, {"  Qt words "});
    FakeAccessibility silent;
    ClipboardAccess &clipboard = m_platform->clipboard();
    TextBridge viaAccessibility(parts(m_platform->accessibility()), *m_settings);
    TextBridge viaCopy(parts(silent), *m_settings);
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
    std::optional<FocusedText> focused;
    QTRY_VERIFY_WITH_TIMEOUT((focused = read(field.processId())).has_value(), 10000);
    QVERIFY(focused->secure);
    field.kill();
    field.waitForFinished();
}

void TestAtspi::richTextFieldsGoThroughCopy()
{
    // A rich-text field whose accessible text stands U+FFFC for an object in it, as browsers' rich-text
    // fields do for links and blocks: that is not the user's text, and the copy path reads it instead.
    QProcess field;
    startQtEditor(field, {"--rich", "please read @ and reply soon", "the report"});
    TextBridge bridge(parts(m_platform->accessibility()), *m_settings);
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0);
    std::optional<FocusedText> focused;
    QTRY_VERIFY_WITH_TIMEOUT((focused = read(field.processId())) && focused->embedsObjects, 10000);
    QCOMPARE(focused->selectedText, std::nullopt);
    QCOMPARE(runTask(bridge.captureSelection()), QStringLiteral("please read the report and reply soon"));
    const auto shown = runTask(bridge.selectedText(*bridge.lastApp()));
    QCOMPARE(shown.has_value(), false); // nor offered to the selection button
    field.kill();
    field.waitForFinished();
}

void TestAtspi::readsAGtk4Editor()
{
    // GTK 4 sets SHOWING on its frames alone: the walk follows VISIBLE, and the clipboard stays untouched.
    QFile file(m_dir.filePath("gtk4.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("  Hello GTK four ");
    file.close();
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GSETTINGS_BACKEND", "memory");
    env.insert("GTK_USE_PORTAL", "0");
    env.insert("GSK_RENDERER", "cairo"); // no GPU under Xvfb
    editor.setProcessEnvironment(env);
    editor.start("gnome-text-editor", {"--standalone", file.fileName()});
    QTRY_VERIFY_WITH_TIMEOUT(
        m_platform->windows().activeWindow() && m_platform->windows().activeWindow()->pid == editor.processId(), 30000);
    TextBridge bridge(parts(m_platform->accessibility()), *m_settings);
    ClipboardAccess &clipboard = m_platform->clipboard();
    const quint64 before = clipboard.changeCount();
    std::optional<FocusedText> focused;
    QTRY_VERIFY_WITH_TIMEOUT((QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0
                              && (focused = read(editor.processId())) && focused->selectedText),
                             20000);
    QCOMPARE(*focused->selectedText, QStringLiteral("  Hello GTK four "));
    QCOMPARE(runTask(bridge.captureSelection()), QStringLiteral("  Hello GTK four "));
    QCOMPARE(clipboard.changeCount(), before);
    QProcess debug; // and the debug command says so, rather than blaming the accessibility bus
    debug.start(QStringLiteral(SCRIVLO_BINARY), {"debug", "selection"});
    QVERIFY(debug.waitForFinished(20000));
    const QString out = QString::fromUtf8(debug.readAllStandardOutput());
    QVERIFY2(out.contains("Accessibility: selected text \"  Hello GTK four \""), qPrintable(out));
    editor.kill();
    editor.waitForFinished();
}

void TestAtspi::aHungApplicationDoesNotHoldTheEventLoop()
{
    // A stopped application answers nothing: the read waits out its time-out while the event loop runs on.
    QProcess editor;
    startQtEditor(editor, {"  stopped words "});
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(read(editor.processId()) && read(editor.processId())->selectedText, 10000);
    QVERIFY(::kill(pid_t(editor.processId()), SIGSTOP) == 0);

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    connect(&ticks, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticks.start(10);
    const auto focused
        = runTask(m_platform->accessibility().focused(editor.processId(), std::chrono::milliseconds(1000)));
    const qint64 waited = clock.elapsed();
    ticks.stop();
    QVERIFY(::kill(pid_t(editor.processId()), SIGCONT) == 0);

    QCOMPARE(focused, std::nullopt);
    QVERIFY2(waited >= 500, qPrintable(QString::number(waited))); // it did wait on the stopped application
    QVERIFY2(longestGap < 200, qPrintable(QString::number(longestGap)));
    // Once it answers again, so does the reader.
    QTRY_VERIFY_WITH_TIMEOUT(read(editor.processId()) && read(editor.processId())->selectedText, 10000);
    editor.kill();
    editor.waitForFinished();
}

void TestAtspi::debugCommandTellsWhatItSees()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_platform->windows().activeWindow()
                                 && m_platform->windows().activeWindow()->pid == m_editor.processId(),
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
    QVERIFY2(out.contains("Copy fallback: not tried"), qPrintable(out));
}

void TestAtspi::debugCommandKeepsTheClipboard_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("accessibility only") << false;
    QTest::newRow("with the copy fallback") << true;
}

void TestAtspi::debugCommandKeepsTheClipboard()
{
    // The user's clipboard belongs to another program, which serves it until someone else takes it; no
    // clipboard manager runs. After the command, the clipboard must still hold the user's words.
    QFETCH(bool, copy);
    QTRY_VERIFY_WITH_TIMEOUT(m_platform->windows().activeWindow()
                                 && m_platform->windows().activeWindow()->pid == m_editor.processId(),
                             10000);
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) == 0);
    ClipboardAccess &clipboard = m_platform->clipboard();
    QProcess holder;
    holder.start(QStringLiteral(CLIPBOARD_HOLDER), {"the user's own words"});
    QTRY_COMPARE_WITH_TIMEOUT(clipboard.text(), QStringLiteral("the user's own words"), 10000);

    QProcess debug;
    debug.start(QStringLiteral(SCRIVLO_BINARY),
                copy ? QStringList{"debug", "selection", "--copy"} : QStringList{"debug", "selection"});
    QVERIFY(debug.waitForStarted());
    QProcess next; // the user copies something else: a program of its own takes the clipboard
    if (copy) {
        // The copy went through the clipboard and put the user's words back: the command now serves them
        // until another program takes the clipboard, then ends.
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(debug.readAllStandardOutput())).contains("Keeping"), 20000);
        QVERIFY2(out.contains("Copy fallback: \"  Hello world \""), qPrintable(out));
        QCOMPARE(clipboard.text(), QStringLiteral("the user's own words"));
        QCOMPARE(debug.state(), QProcess::Running);
        next.start(QStringLiteral(CLIPBOARD_HOLDER), {"newer words"});
        QVERIFY(debug.waitForFinished(10000));
        QCOMPARE(debug.exitCode(), 0);
    } else {
        QVERIFY(debug.waitForFinished(20000));
        QCOMPARE(debug.exitCode(), 0);
        QCOMPARE(clipboard.text(), QStringLiteral("the user's own words"));
        QCOMPARE(holder.state(), QProcess::Running); // never asked to give it up
        next.start(QStringLiteral(CLIPBOARD_HOLDER), {"newer words"});
    }
    QVERIFY(holder.waitForFinished(10000)); // it lost the clipboard
    QTRY_COMPARE(clipboard.text(), QStringLiteral("newer words"));
    next.kill();
    next.waitForFinished();
}

QTEST_MAIN(TestAtspi)
#include "tst_atspi.moc"
