#include "core/appsettings.h"
#include "core/textedges.h"
#include "desktop/textbridge.h"
#include "fakes.h"
#include "platform/fake/fakedesktop.h"
#include "platform/linux/linuxplatform.h"
#include "taskrunner.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Capture and replace in real terminals whose program reads the keyboard: st copies with Ctrl+Shift+C,
// xterm has no copy chord and goes through the highlighted text. Either way the program keeps running.
class TestTerminal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void neverInterruptsTheProgram_data();
    void neverInterruptsTheProgram();

    void aWholeLineIsNotPastedAsEnter();

private:
    [[nodiscard]] bool startTerminal(QProcess &window, const QString &terminal, const QString &output);
    [[nodiscard]] bool running() const;

    QString m_program; // /proc/PID/stat of the terminal's program
    QTemporaryDir m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<LinuxPlatform> m_platform;
    ActiveWindowTracker *m_desktop = nullptr;
    ClipboardAccess *m_clipboard = nullptr;
    FakeAccessibility m_accessibility; // neither terminal speaks AT-SPI here
};

void TestTerminal::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs the X server of scripts/test's session");
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir.filePath("Scrivlo.conf"));
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(m_platform->hasX11());
    m_desktop = &m_platform->windows();
    m_clipboard = &m_platform->clipboard();
}

void TestTerminal::neverInterruptsTheProgram_data()
{
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<TextBridge::Keys>("keys");
    QTest::newRow("st") << "stterm" << TextBridge::Keys::Terminal;
    QTest::newRow("xterm") << "xterm" << TextBridge::Keys::SelectionTerminal;
}

bool TestTerminal::startTerminal(QProcess &window, const QString &terminal, const QString &output)
{
    // The program in the terminal is `cat`: ^C would end it, ^Z would stop it, and what it reads is what
    // reached it.
    const QString pidFile = m_dir.filePath(terminal + ".pid");
    QFile::remove(pidFile);
    const QString script
        = QStringLiteral("printf 'select me please\\n'; echo $$ > '%1'; exec cat > '%2'").arg(pidFile, output);
    window.start(terminal, {"-e", "sh", "-c", script});
    // Window ids are reused: the id the window manager last named may already be the new terminal's,
    // before its window is the active one.
    if (!QTest::qWaitFor(
            [&] {
                const auto active = m_desktop->activeWindow();
                return active && active->pid == window.processId() && !active->windowClass.isEmpty();
            },
            30000))
        return false;
    if (!QTest::qWaitFor([&] { return QFile::exists(pidFile) && QFile(pidFile).size() > 0; }, 10000))
        return false;
    QFile pidText(pidFile);
    if (!pidText.open(QIODevice::ReadOnly))
        return false;
    m_program = QStringLiteral("/proc/%1/stat").arg(pidText.readAll().trimmed().toInt());
    return true;
}

bool TestTerminal::running() const
{
    QFile stat(m_program);
    return stat.open(QIODevice::ReadOnly) && stat.readAll().split(' ').value(2) != "T";
}

void TestTerminal::neverInterruptsTheProgram()
{
    QFETCH(QString, terminal);
    QFETCH(TextBridge::Keys, keys);
    const QString output = m_dir.filePath(terminal + ".out");
    QProcess window;
    QVERIFY(startTerminal(window, terminal, output));

    TextBridge bridge({*m_desktop, m_platform->input(), m_platform->modifiers(), *m_clipboard, m_accessibility,
                       m_platform->screens(), m_platform->primary()},
                      *m_settings);
    QCOMPARE(bridge.keysOf(*bridge.lastApp()), keys);
    runTask(m_clipboard->setText(QStringLiteral("the user's own words")));
    // Double-click the first word, again if the terminal had not drawn its text yet; the pause keeps two
    // double-clicks from counting as a triple-click (a whole line).
    const QString wid = QString::number(m_desktop->activeWindow()->window);
    std::optional<QString> captured;
    for (int attempt = 0; attempt < 10 && captured != u"select"; ++attempt) {
        QTest::qWait(700);
        QProcess::execute("xdotool",
                          {"mousemove", "--window", wid, "8", "8", "click", "--repeat", "2", "--delay", "120", "1"});
        captured = runTask(bridge.captureSelection());
    }
    QCOMPARE(captured, QStringLiteral("select"));
    QCOMPARE(m_clipboard->text(), QStringLiteral("the user's own words"));
    QVERIFY(running());

    QCOMPARE(runTask(bridge.replaceSelection(QStringLiteral("answer"))), TextBridge::Paste::Taken);
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "Return"}) == 0);
    // What the program read, so that a failure shows the bytes.
    const auto written = [&output] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE(written(), QByteArray("answer\n"));
    QCOMPARE(m_clipboard->text(), QStringLiteral("the user's own words"));
    runTask(bridge.undoLastPaste()); // no undo in a terminal: Ctrl+Z would stop the program
    QVERIFY(running());

    if (keys == TextBridge::Keys::Terminal) {
        // The user copies in the terminal itself; an answer pasted with the clipboard left as it ends must
        // still win over the terminal's newer claim of the clipboard.
        QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+shift+c"}) == 0);
        QTRY_COMPARE(m_clipboard->text(), QStringLiteral("select"));
        m_settings->setRestoreClipboard(false);
        QCOMPARE(runTask(bridge.replaceSelection(QStringLiteral("again"))), TextBridge::Paste::Taken);
        m_settings->setRestoreClipboard(true);
        QTest::qWait(300); // the terminal fetches the answer from us
        QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "Return"}) == 0);
        QTRY_COMPARE(written(), QByteArray("answer\nagain\n"));
    }

    window.kill();
    window.waitForFinished();
}

void TestTerminal::aWholeLineIsNotPastedAsEnter()
{
    // A triple-click highlights the whole line with its line break. The answer goes back between the
    // selection's edges, yet must reach `cat` only when the user presses Return.
    const QString output = m_dir.filePath("line.out");
    QProcess window;
    QVERIFY(startTerminal(window, "xterm", output));
    TextBridge bridge({*m_desktop, m_platform->input(), m_platform->modifiers(), *m_clipboard, m_accessibility,
                       m_platform->screens(), m_platform->primary()},
                      *m_settings);
    const QString wid = QString::number(m_desktop->activeWindow()->window);
    std::optional<QString> captured;
    for (int attempt = 0; attempt < 10 && !(captured && captured->startsWith(u"select me please")); ++attempt) {
        QTest::qWait(700);
        QProcess::execute("xdotool",
                          {"mousemove", "--window", wid, "8", "8", "click", "--repeat", "3", "--delay", "80", "1"});
        captured = runTask(bridge.captureSelection());
    }
    QVERIFY(captured);
    QCOMPARE(*captured, QStringLiteral("select me please\n"));

    QCOMPARE(runTask(bridge.replaceSelection(TextEdges::keep(*captured, QStringLiteral("answer")))),
             TextBridge::Paste::Taken);
    QTest::qWait(500); // time for a stray line break to reach `cat`
    QCOMPARE(QFile(output).size(), qint64(0));
    QVERIFY(QProcess::execute("xdotool", {"key", "--clearmodifiers", "Return"}) == 0);
    QTRY_VERIFY(QFile(output).size() > 0);
    QTest::qWait(200);
    QFile written(output);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("answer\n"));
    QVERIFY(running());
    window.kill();
    window.waitForFinished();
}

QTEST_MAIN(TestTerminal)
#include "tst_terminal.moc"
