#include "core/appsettings.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"
#include "taskrunner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

const AppHandle kEditor{11, 1001, "l3afpad", "notes.txt"};
const AppHandle kTerminal{22, 2002, "gnome-terminal-server", "Terminal"};
const AppHandle kXterm{44, 4004, "XTerm", "xterm"};
const AppHandle kOther{33, 3003, "firefox", "web"};
const ClipboardSnapshot kUserClipboard{{{"image/png", QByteArray("\x89PNG\r\n", 6)}, {"text/plain", "mine"}}};

} // namespace

// The bridge's rules on fake desktops: what is read, what is sent where and when, what the clipboard
// holds afterwards.
class TestTextBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void tracksTheLastOtherApplication();
    void readsTheSelectionThroughAccessibility();
    void fallsBackToCopyAndRestoresTheClipboard_data();
    void fallsBackToCopyAndRestoresTheClipboard();
    void copyingNothingLeavesTheClipboardAlone();
    void waitsForHeldModifiers();
    void neverSendsKeysToAnotherWindow();
    void replacePastesAndRestores_data();
    void replacePastesAndRestores();
    void anUnfetchedPasteKeepsTheAnswer_data();
    void anUnfetchedPasteKeepsTheAnswer();
    void terminalsGetNoStrayControls_data();
    void terminalsGetNoStrayControls();
    void replaceNeedsAnApplicationAndTrust();
    void undoSkipsTerminals();
    void xtermFamilyGoesThroughPrimary();
    void workingRectFallsBack();
    void screenGeometry();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<FakePlatform> m_fake;
    std::unique_ptr<TextBridge> m_bridge;

    void copiesOnChord(const QString &selection)
    {
        m_fake->input.onChord = [this, selection](const FakeInput::Chord &chord) {
            if (chord.key == Qt::Key_C)
                m_fake->clipboard.put(selection);
        };
    }
};

void TestTextBridge::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir->filePath("Scrivlo.conf"));
    m_fake = std::make_unique<FakePlatform>();
    m_fake->clipboard.content = kUserClipboard;
    m_fake->windows.active = kEditor;
    m_bridge = std::make_unique<TextBridge>(m_fake->parts(), *m_settings);
    m_bridge->setOwnPid(4242);
}

void TestTextBridge::tracksTheLastOtherApplication()
{
    QCOMPARE(m_bridge->lastApp(), kEditor);
    m_fake->windows.switchTo(AppHandle{99, 4242, "scrivlo", "Scrivlo"}); // our own sidebar
    QCOMPARE(m_bridge->lastApp(), kEditor);
    m_fake->windows.switchTo(kTerminal);
    QCOMPARE(m_bridge->lastApp(), kTerminal);
}

void TestTextBridge::readsTheSelectionThroughAccessibility()
{
    m_fake->accessibility.byPid[kEditor.pid].selectedText = QStringLiteral("  two words \n");
    QCOMPARE(runTask(m_bridge->captureSelection()), QStringLiteral("  two words \n"));
    QVERIFY(m_fake->input.chords.isEmpty());
    QCOMPARE(m_fake->clipboard.counter, quint64(0));
}

void TestTextBridge::fallsBackToCopyAndRestoresTheClipboard_data()
{
    QTest::addColumn<AppHandle>("app");
    QTest::addColumn<QString>("accessible"); // null: accessibility does not answer
    QTest::addColumn<Qt::KeyboardModifiers>("chord");
    QTest::newRow("no accessibility") << kEditor << QString() << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("only whitespace through accessibility")
        << kEditor << " \n\t" << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("a rich-text field's objects through accessibility")
        << kEditor << "please read \uFFFC and reply soon" << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("terminal") << kTerminal << QString()
                              << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
}

void TestTextBridge::fallsBackToCopyAndRestoresTheClipboard()
{
    QFETCH(AppHandle, app);
    QFETCH(QString, accessible);
    QFETCH(Qt::KeyboardModifiers, chord);
    m_fake->windows.switchTo(app);
    if (!accessible.isNull())
        m_fake->accessibility.byPid[app.pid].selectedText = accessible;
    copiesOnChord(QStringLiteral(" copied text "));

    QCOMPARE(runTask(m_bridge->captureSelection()), QStringLiteral(" copied text "));
    QCOMPARE(m_fake->input.chords.size(), 1);
    QCOMPARE(m_fake->input.chords.first().modifiers, chord);
    QCOMPARE(m_fake->input.chords.first().key, Qt::Key_C);
    QCOMPARE(m_fake->clipboard.content, kUserClipboard); // every format back, byte for byte
}

void TestTextBridge::copyingNothingLeavesTheClipboardAlone()
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runTask(m_bridge->captureSelection()), std::nullopt);
    QVERIFY2(clock.elapsed() >= 600 && clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_fake->clipboard.restores, 0);
    QCOMPARE(m_fake->clipboard.content, kUserClipboard);
}

void TestTextBridge::waitsForHeldModifiers()
{
    copiesOnChord(QStringLiteral("x"));
    m_fake->modifiers.modifiers = Qt::ControlModifier | Qt::AltModifier; // still held from the hot key
    QTimer::singleShot(200, this, [this] { m_fake->modifiers.modifiers = {}; });
    runTask(m_bridge->captureSelection());
    QVERIFY2(m_fake->input.chords.first().atMs >= 200, qPrintable(QString::number(m_fake->input.chords.first().atMs)));

    // Keys held for ever delay the copy by about a second, no more.
    m_fake->input.chords.clear();
    m_fake->modifiers.modifiers = Qt::ShiftModifier;
    QElapsedTimer clock;
    clock.start();
    runTask(m_bridge->captureSelection());
    QCOMPARE(m_fake->input.chords.size(), 1);
    QVERIFY2(clock.elapsed() >= 1000 && clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestTextBridge::neverSendsKeysToAnotherWindow()
{
    m_fake->windows.switchTo(kOther);
    m_fake->windows.switchTo(kEditor);
    m_fake->windows.active = kOther; // the user clicked elsewhere meanwhile
    m_fake->windows.obeysActivation = false; // and the editor does not come back
    copiesOnChord(QStringLiteral("x"));
    QCOMPARE(runTask(m_bridge->captureSelection()), std::nullopt);
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("result"))), TextBridge::Paste::NotSent);
    runTask(m_bridge->undoLastPaste());
    QVERIFY(m_fake->input.chords.isEmpty());
    QCOMPARE(m_fake->clipboard.content, kUserClipboard);
    QVERIFY(!m_fake->windows.activations.isEmpty()); // it did try
}

void TestTextBridge::replacePastesAndRestores_data()
{
    QTest::addColumn<bool>("restoreClipboard");
    QTest::addColumn<AppHandle>("app");
    QTest::newRow("restore on") << true << kEditor;
    QTest::newRow("restore off") << false << kEditor;
    QTest::newRow("terminal") << true << kTerminal;
}

void TestTextBridge::replacePastesAndRestores()
{
    QFETCH(bool, restoreClipboard);
    QFETCH(AppHandle, app);
    m_settings->setRestoreClipboard(restoreClipboard);
    m_fake->windows.switchTo(app);
    std::optional<QString> pasted;
    m_fake->input.onChord = [&](const FakeInput::Chord &) { pasted = m_fake->clipboard.text(); };

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("result"))), TextBridge::Paste::Taken);
    QCOMPARE(pasted, QStringLiteral("result"));
    QCOMPARE(m_fake->input.chords.first().key, Qt::Key_V);
    QCOMPARE(m_fake->input.chords.first().modifiers.testFlag(Qt::ShiftModifier), app == kTerminal);
    if (restoreClipboard) {
        QVERIFY(clock.elapsed() >= 700);
        QCOMPARE(m_fake->clipboard.content, kUserClipboard);
    } else {
        QCOMPARE(m_fake->clipboard.text(), QStringLiteral("result"));
    }
}

void TestTextBridge::anUnfetchedPasteKeepsTheAnswer_data()
{
    QTest::addColumn<std::optional<qint64>>("fetcher"); // who fetches the clipboard on the paste chord
    QTest::addColumn<bool>("takenOver"); // a clipboard manager owns the answer by then
    QTest::addColumn<TextBridge::Paste>("paste");
    QTest::newRow("the editor fetches it") << std::optional<qint64>(kEditor.pid) << false << TextBridge::Paste::Taken;
    QTest::newRow("a process that cannot be told") << std::optional<qint64>(0) << false << TextBridge::Paste::Taken;
    QTest::newRow("only a clipboard manager") << std::optional<qint64>(5005) << false << TextBridge::Paste::Ignored;
    QTest::newRow("nobody") << std::optional<qint64>() << false << TextBridge::Paste::Ignored;
    QTest::newRow("a manager took the clipboard over") << std::optional<qint64>() << true << TextBridge::Paste::Taken;
}

void TestTextBridge::anUnfetchedPasteKeepsTheAnswer()
{
    // The desktop tells who fetched the clipboard. A paste nobody fetched replaced nothing (or pasted the
    // application's own stale copy): the answer stays on the clipboard for the user to paste.
    QFETCH(std::optional<qint64>, fetcher);
    QFETCH(bool, takenOver);
    QFETCH(TextBridge::Paste, paste);
    m_fake->clipboard.fetchedBy = QList<qint64>();
    m_fake->clipboard.reader = fetcher.value_or(0);
    m_fake->input.onChord = [&](const FakeInput::Chord &) {
        if (takenOver)
            m_fake->clipboard.put(QStringLiteral("result"));
        if (fetcher)
            (void)m_fake->clipboard.text();
    };
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("result"))), paste);
    if (paste == TextBridge::Paste::Taken)
        QCOMPARE(m_fake->clipboard.content, kUserClipboard);
    else
        QCOMPARE(m_fake->clipboard.text(), QStringLiteral("result"));
}

void TestTextBridge::terminalsGetNoStrayControls_data()
{
    // What AppModel hands over (the answer between the selection's edges) and what reaches the application.
    QTest::addColumn<AppHandle>("app");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("xterm triple-click line") << kXterm << "answer\n"
                                             << "answer";
    QTest::newRow("terminal line to its end") << kTerminal << "answer \n"
                                              << "answer ";
    QTest::newRow("CR LF") << kTerminal << "answer\r\n"
                           << "answer";
    QTest::newRow("break before, indent kept") << kXterm << "\n\n  answer"
                                               << "  answer";
    QTest::newRow("inner lines kept") << kTerminal << "line one\r\nline two\n\n"
                                      << "line one\nline two";
    QTest::newRow("escapes and C1 dropped") << kXterm << "ans\x1b[201~wer\u009b\x03\x7f"
                                            << "ans[201~wer";
    QTest::newRow("inner tab kept") << kTerminal << " a\tb "
                                    << " a\tb ";
    QTest::newRow("editor keeps it all") << kEditor << "answer\n"
                                         << "answer\n";
}

void TestTextBridge::terminalsGetNoStrayControls()
{
    QFETCH(AppHandle, app);
    QFETCH(QString, text);
    QFETCH(QString, pasted);
    m_fake->windows.switchTo(app);
    std::optional<QString> received;
    m_fake->input.onChord = [&](const FakeInput::Chord &) {
        received = app == kXterm ? m_fake->primary.content : m_fake->clipboard.text();
    };
    QCOMPARE(runTask(m_bridge->replaceSelection(text)), TextBridge::Paste::Taken);
    QCOMPARE(received, pasted);
}

void TestTextBridge::replaceNeedsAnApplicationAndTrust()
{
    m_fake->accessibility.trusted = false;
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("x"))), TextBridge::Paste::NotSent);
    m_fake->accessibility.trusted = true;
    m_fake->windows.gone.append(kEditor); // it quit
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("x"))), TextBridge::Paste::NotSent);
    QCOMPARE(runTask(m_bridge->captureSelection()), std::nullopt);
    QVERIFY(m_fake->input.chords.isEmpty());
    QCOMPARE(m_fake->clipboard.counter, quint64(0));
}

void TestTextBridge::undoSkipsTerminals()
{
    runTask(m_bridge->undoLastPaste());
    QCOMPARE(m_fake->input.chords.size(), 1);
    QCOMPARE(m_fake->input.chords.first().key, Qt::Key_Z);
    m_fake->windows.switchTo(kTerminal);
    runTask(m_bridge->undoLastPaste());
    QCOMPARE(m_fake->input.chords.size(), 1); // Ctrl+Z would suspend the terminal's program

    m_fake->windows.switchTo(kXterm);
    runTask(m_bridge->undoLastPaste());
    QCOMPARE(m_fake->input.chords.size(), 1);

    m_settings->setTerminalClasses({"MyTerm"});
    QCOMPARE(m_bridge->keysOf(AppHandle{1, 2, "myterm", ""}), TextBridge::Keys::Terminal);
}

void TestTextBridge::xtermFamilyGoesThroughPrimary()
{
    // xterm's Ctrl+Shift+C would reach its program as ^C: nothing is typed to read the selection.
    m_fake->windows.switchTo(kXterm);
    m_fake->primary.content = QStringLiteral("ls -l /tmp\n");
    m_fake->primary.owner = kEditor.pid; // highlighted somewhere else
    QCOMPARE(runTask(m_bridge->captureSelection()), std::nullopt);
    m_fake->primary.owner = kXterm.pid;
    QCOMPARE(runTask(m_bridge->captureSelection()), QStringLiteral("ls -l /tmp\n"));
    QVERIFY(m_fake->input.chords.isEmpty());

    std::optional<QString> pasted;
    m_fake->input.onChord = [&](const FakeInput::Chord &) { pasted = m_fake->primary.content; };
    QCOMPARE(runTask(m_bridge->replaceSelection(QStringLiteral("result"))), TextBridge::Paste::Taken);
    QCOMPARE(m_fake->input.chords.size(), 1);
    QCOMPARE(m_fake->input.chords.first().modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(m_fake->input.chords.first().key, Qt::Key_Insert);
    QCOMPARE(pasted, QStringLiteral("result"));
    QCOMPARE(m_fake->primary.content, QStringLiteral("ls -l /tmp\n")); // put back, like the clipboard
    QCOMPARE(m_fake->clipboard.counter, quint64(0));
}

void TestTextBridge::workingRectFallsBack()
{
    FocusedText &focused = m_fake->accessibility.byPid[kEditor.pid];
    focused.selectionRect = QRect(0, 0, 0, 0);
    focused.elementRect = QRect(100, 100, 0, 20);
    focused.windowRect = QRect(50, 50, 800, 600);
    QCOMPARE(runTask(m_bridge->workingRect()), QRect(50, 50, 800, 600));
    focused.elementRect = QRect(100, 100, 300, 20);
    QCOMPARE(runTask(m_bridge->workingRect()), QRect(100, 100, 300, 20));
    focused.selectionRect = QRect(120, 104, 40, 14);
    QCOMPARE(runTask(m_bridge->workingRect()), QRect(120, 104, 40, 14));
    focused.secure = true;
    focused.selectedText = QStringLiteral("hunter2");
    const auto selection = runTask(m_bridge->selectedText(kEditor));
    QVERIFY(selection && selection->secure);
}

void TestTextBridge::screenGeometry()
{
    m_fake->screens.rects = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QCOMPARE(m_bridge->screen(QRect(1800, 100, 300, 20)), 1); // across both: the midpoint decides
    QCOMPARE(m_bridge->screen(QRect(1700, 100, 300, 20)), 0);
    QCOMPARE(m_bridge->screen(QRect(3100, 1000, 400, 100)), 1); // midpoint off-screen: largest overlap
    QCOMPARE(m_bridge->screen(QRect(5000, 5000, 10, 10)), std::nullopt);

    m_fake->screens.mouse = QPoint(2000, 500);
    QCOMPARE(m_bridge->mouseScreen(), 1);
    m_fake->screens.mouse = QPoint(-50, -50);
    m_fake->screens.primaryIndex = 0;
    QCOMPARE(m_bridge->mouseScreen(), 0);

    // Working screen: the selection's, else the mouse's; asked of the application, or as it last told.
    m_fake->screens.mouse = QPoint(2000, 500);
    QCOMPARE(m_bridge->workingScreen(), 1); // nothing read yet
    m_fake->accessibility.byPid[kEditor.pid].windowRect = QRect(100, 100, 500, 400);
    QCOMPARE(runTask(m_bridge->readWorkingScreen()), 0);
    QCOMPARE(m_bridge->workingScreen(), 0);
    m_fake->accessibility.byPid[kEditor.pid].windowRect = QRect(9000, 9000, 10, 10);
    QCOMPARE(runTask(m_bridge->readWorkingScreen()), 1);
    m_fake->accessibility.byPid[kEditor.pid].windowRect = QRect(2000, 100, 500, 400);
    m_fake->accessibility.byPid[kEditor.pid].selectedText = QStringLiteral("words");
    QCOMPARE(runTask(m_bridge->captureSelection()), QStringLiteral("words")); // a run reads the place too
    QCOMPARE(m_bridge->workingScreen(), 1);
    m_fake->windows.switchTo(kTerminal); // what the editor told says nothing about the terminal
    m_fake->screens.mouse = QPoint(10, 10);
    QCOMPARE(m_bridge->workingScreen(), 0);
}

QTEST_GUILESS_MAIN(TestTextBridge)
#include "tst_textbridge.moc"
