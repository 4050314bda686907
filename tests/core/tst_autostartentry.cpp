#include "core/autostartentry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The login item: an autostart entry that desktops accept, for any path the program may live at.
class TestAutostartEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void execQuoting_data();
    void execQuoting();
    void switchesOnAndOff();
    void switchedOffByTheDesktop();
    void unwritableFolderChangesNothing();
};

void TestAutostartEntry::execQuoting_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec"); // the Exec line as written; empty: refused
    QTest::newRow("a name on the PATH") << "scrivlo"
                                        << "Exec=scrivlo";
    QTest::newRow("a plain path") << "/usr/bin/scrivlo"
                                  << "Exec=/usr/bin/scrivlo";
    QTest::newRow("a space") << "/home/ann b/.local/bin/scrivlo"
                             << "Exec=\"/home/ann b/.local/bin/scrivlo\"";
    QTest::newRow("shell characters") << "/opt/$x`y\"/scrivlo"
                                      << "Exec=\"/opt/\\\\$x\\\\`y\\\\\"/scrivlo\"";
    QTest::newRow("a backslash") << "/opt/a\\b/scrivlo"
                                 << "Exec=\"/opt/a\\\\\\\\b/scrivlo\"";
    QTest::newRow("a percent sign") << "/opt/100%/scrivlo"
                                    << "Exec=/opt/100%%/scrivlo";
    QTest::newRow("a line break") << "/opt/a\nHidden=true/scrivlo"
                                  << "";
    QTest::newRow("nothing") << "  "
                             << "";
}

void TestAutostartEntry::execQuoting()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    QTemporaryDir dir;
    AutostartEntry entry(dir.path(), QStringLiteral("app.scrivlo.Test"));
    QCOMPARE(entry.setEnabled(true, executable), !exec.isEmpty());
    QCOMPARE(entry.isEnabled(), !exec.isEmpty());
    if (exec.isEmpty())
        return;
    QFile file(entry.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'\n')));
    // The desktop's own validator agrees, where it is installed (scripts/setup test installs it).
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        return;
    QProcess validate;
    validate.start(validator, {entry.filePath()});
    QVERIFY(validate.waitForFinished(10000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
}

void TestAutostartEntry::switchesOnAndOff()
{
    QTemporaryDir dir;
    AutostartEntry entry(dir.filePath(QStringLiteral("autostart")), QStringLiteral("app.scrivlo.Test"));
    QVERIFY(!entry.isEnabled());
    QVERIFY(entry.setEnabled(false, QStringLiteral("scrivlo"))); // off already: nothing to do
    QVERIFY(entry.setEnabled(true, QStringLiteral("scrivlo"))); // the folder is made
    QVERIFY(entry.filePath().endsWith(QStringLiteral("/autostart/app.scrivlo.Test.desktop")));
    QVERIFY(entry.isEnabled());
    QVERIFY(entry.setEnabled(false, QStringLiteral("scrivlo")));
    QVERIFY(!QFile::exists(entry.filePath()));
    QVERIFY(!entry.isEnabled());
}

void TestAutostartEntry::switchedOffByTheDesktop()
{
    QTemporaryDir dir;
    AutostartEntry entry(dir.path(), QStringLiteral("app.scrivlo.Test"));
    for (const QByteArray &off : {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
        QFile file(entry.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=scrivlo\n" + off + '\n');
        file.close();
        QVERIFY2(!entry.isEnabled(), off.constData());
    }
}

void TestAutostartEntry::unwritableFolderChangesNothing()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("autostart"))); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutostartEntry entry(blocker.fileName(), QStringLiteral("app.scrivlo.Test"));
    QVERIFY(!entry.setEnabled(true, QStringLiteral("scrivlo")));
    QVERIFY(!entry.isEnabled());
}

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostartentry.moc"
