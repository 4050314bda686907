#include <QProcess>
#include <QTest>

// The real scrivlo binary, as a terminal user runs it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();
    void desktopWithoutDisplayExplainsAndFails();

private:
    struct Result
    {
        int exitCode;
        QString out;
        QString err;
    };
    static Result run(const QStringList &args,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SCRIVLO_BINARY), args);
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }
};

void TestCommandLine::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutPattern");
    QTest::addColumn<QString>("stderrPattern");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^scrivlo \\S+\\n$"
                               << "^$";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "^scrivlo \\S+\\n$"
                        << "^$";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: scrivlo.*--version"
                            << "^$";
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << 2 << "^$"
                             << "unknown option.*--help";
}

void TestCommandLine::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutPattern);
    QFETCH(QString, stderrPattern);
    const Result result = run(args);
    QCOMPARE(result.exitCode, exitCode);
    const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
    QVERIFY2(QRegularExpression(stdoutPattern, dotAll).match(result.out).hasMatch(), qPrintable(result.out));
    QVERIFY2(QRegularExpression(stderrPattern, dotAll).match(result.err).hasMatch(), qPrintable(result.err));
}

void TestCommandLine::desktopWithoutDisplayExplainsAndFails()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    const Result result = run({}, env);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("graphical session"), qPrintable(result.err));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
