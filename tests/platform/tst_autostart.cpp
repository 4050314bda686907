#include "platform/accessibilitysetup.h"
#include "platform/xdgautostartentry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using Command = AccessibilitySetup::SettingsCommand;
Q_DECLARE_METATYPE(std::optional<Command>)

// Launch at login as an XDG autostart entry, on a throwaway configuration folder; and the desktops whose
// accessibility settings Scrivlo knows how to open.
class TestAutostart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void entryKeysDecideTheStart_data();
    void entryKeysDecideTheStart();
    void execQuoting_data();
    void execQuoting();
    void onWritesTheEntryAndOffRemovesIt();
    void installedEntryIsTheOneWritten();
    void offHidesASystemWideEntry();
    void refusedWriteLeavesItOff();
    void settingsCommandPerDesktop_data();
    void settingsCommandPerDesktop();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    XdgAutostartEntry::Places places() const
    {
        return {m_dir->filePath("config"), {m_dir->filePath("xdg")}, {m_dir->filePath("share")}};
    }
    [[nodiscard]] XdgAutostartEntry entry() const
    {
        return XdgAutostartEntry(QStringLiteral("app.scrivlo.Scrivlo"), QStringLiteral("/opt/My Apps/scrivlo"),
                                 places());
    }
};

void TestAutostart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestAutostart::execQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec"); // the Exec line as written; empty: refused
    QTest::newRow("a plain path") << "/usr/bin/scrivlo"
                                  << "Exec=/usr/bin/scrivlo";
    QTest::newRow("a space") << "/home/ann b/.local/bin/scrivlo"
                             << "Exec=\"/home/ann b/.local/bin/scrivlo\"";
    QTest::newRow("shell characters") << "/opt/$x`y\"/scrivlo"
                                      << "Exec=\"/opt/\\\\$x\\\\`y\\\\\"/scrivlo\"";
    QTest::newRow("a backslash") << "/opt/a\\b/scrivlo"
                                 << "Exec=\"/opt/a\\\\\\\\b/scrivlo\"";
    QTest::newRow("a percent sign") << "/opt/100%/scrivlo"
                                    << "Exec=\"/opt/100%%/scrivlo\"";
    QTest::newRow("a line break") << "/opt/a\nHidden=true/scrivlo"
                                  << "";
    QTest::newRow("nothing") << "  "
                             << "";
}

void TestAutostart::execQuoting()
{
    // An entry desktops accept for any path the program may live at, and none that a path could bend.
    QFETCH(QString, program);
    QFETCH(QString, exec);
    XdgAutostartEntry entry(QStringLiteral("app.scrivlo.Scrivlo"), program, places());
    QCOMPARE(entry.setEnabled(true), !exec.isEmpty());
    QCOMPARE(entry.isEnabled(), !exec.isEmpty());
    if (exec.isEmpty())
        return;
    const QStringList lines = QString::fromUtf8(readFile(entry.path())).split(u'\n');
    QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'\n')));
    // The desktop's own validator agrees (scripts/setup test installs it).
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("needs desktop-file-validate");
    QProcess validate;
    validate.start(validator, {entry.path()});
    QVERIFY(validate.waitForFinished(10000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
}

void TestAutostart::entryKeysDecideTheStart_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("starts");
    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=scrivlo\n") << true;
    QTest::newRow("Hidden=true") << QByteArray("[Desktop Entry]\nHidden=true\n") << false;
    QTest::newRow("Hidden = true, spaced") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
    QTest::newRow("Hidden=false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
    QTest::newRow("GNOME off") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("GNOME on") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n") << true;
    QTest::newRow("key of another group")
        << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n") << true;
    QTest::newRow("key in a comment") << QByteArray("[Desktop Entry]\n# Hidden=true\n") << true;
}

void TestAutostart::entryKeysDecideTheStart()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, starts);
    QCOMPARE(XdgAutostartEntry::startsAtLogin(text), starts);
    writeFile(entry().path(), text);
    QCOMPARE(entry().isEnabled(), starts);
    // Whatever the entry said, the written one says what was asked, in both keys.
    QVERIFY(XdgAutostartEntry::startsAtLogin(XdgAutostartEntry::withStart(text, true)));
    QVERIFY(!XdgAutostartEntry::startsAtLogin(XdgAutostartEntry::withStart(text, false)));
}

void TestAutostart::onWritesTheEntryAndOffRemovesIt()
{
    XdgAutostartEntry item = entry();
    QVERIFY(!item.isEnabled());
    QCOMPARE(item.path(), m_dir->filePath("config/autostart/app.scrivlo.Scrivlo.desktop"));

    QVERIFY(item.setEnabled(true));
    QVERIFY(item.isEnabled());
    const QByteArray text = readFile(item.path());
    QVERIFY2(text.startsWith("[Desktop Entry]\n"), text.constData());
    QVERIFY(text.contains("\nExec=\"/opt/My Apps/scrivlo\"\n")); // quoted: the path has a space
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nX-GNOME-Autostart-enabled=true\n"));
    QVERIFY(QFileInfo(item.path()).permissions().testFlag(QFileDevice::ReadOther));
    // Written whole: nothing else is left in the folder.
    QCOMPARE(QDir(m_dir->filePath("config/autostart")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    QVERIFY(item.setEnabled(false));
    QVERIFY(!QFile::exists(item.path()));
    QVERIFY(!item.isEnabled());
    QVERIFY(item.setEnabled(false)); // already off
}

void TestAutostart::installedEntryIsTheOneWritten()
{
    writeFile(m_dir->filePath("share/applications/app.scrivlo.Scrivlo.desktop"),
              "[Desktop Entry]\nType=Application\nName=Scrivlo\nExec=scrivlo\nHidden=true\nIcon=app.scrivlo.Scrivlo\n");
    XdgAutostartEntry item = entry();
    QVERIFY(item.setEnabled(true));
    const QByteArray text = readFile(item.path());
    QVERIFY(text.contains("\nExec=scrivlo\n"));
    QVERIFY(text.contains("\nIcon=app.scrivlo.Scrivlo\n"));
    QVERIFY(!text.contains("Hidden=true"));
    QVERIFY(item.isEnabled());
}

void TestAutostart::offHidesASystemWideEntry()
{
    writeFile(m_dir->filePath("xdg/autostart/app.scrivlo.Scrivlo.desktop"), "[Desktop Entry]\nExec=scrivlo\n");
    XdgAutostartEntry item = entry();
    QVERIFY(item.isEnabled()); // the desktop starts the system-wide one
    QVERIFY(item.setEnabled(false));
    QVERIFY(!item.isEnabled());
    QVERIFY(XdgAutostartEntry::startsAtLogin(readFile(m_dir->filePath("xdg/autostart/app.scrivlo.Scrivlo.desktop"))));
    QVERIFY(readFile(item.path()).contains("\nHidden=true\n"));
    QVERIFY(item.setEnabled(true));
    QVERIFY(item.isEnabled());
}

void TestAutostart::refusedWriteLeavesItOff()
{
    // The autostart folder's place is taken by a file: nothing can be written beneath it.
    writeFile(m_dir->filePath("config/autostart"), "not a folder");
    XdgAutostartEntry item = entry();
    QVERIFY(!item.setEnabled(true));
    QVERIFY(!item.isEnabled());
    QCOMPARE(readFile(m_dir->filePath("config/autostart")), QByteArray("not a folder"));
}

void TestAutostart::settingsCommandPerDesktop_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<std::optional<Command>>("command");
    const Command gnome{"gnome-control-center", {"universal-access"}};
    const Command kde{"systemsettings", {"kcm_access"}};
    QTest::newRow("GNOME") << "GNOME" << std::optional(gnome);
    QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << std::optional(gnome);
    QTest::newRow("KDE") << "KDE" << std::optional(kde);
    QTest::newRow("XFCE") << "XFCE" << std::optional<Command>();
    QTest::newRow("none") << "" << std::optional<Command>();
}

void TestAutostart::settingsCommandPerDesktop()
{
    QFETCH(QString, desktop);
    QFETCH(std::optional<Command>, command);
    QCOMPARE(AccessibilitySetup::commandFor(desktop), command);
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
