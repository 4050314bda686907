#include "loopbackserver.h"
#include "taskrunner.h"

#include <QCoro/QCoroProcess>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// "scrivlo file": the sidebar's file actions on the real program, with its messages and exit statuses.
class TestFileCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void actions_data();
    void actions();
    void pdfAndImages();
    void aiActionsRunLikePrompts();

private:
    struct Result
    {
        int exitCode = -1;
        QByteArray out;
        QString err;
    };
    Result run(const QStringList &args);
    QString write(const QString &name, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<LoopbackServer> m_server;
    QProcessEnvironment m_env;
};

void TestFileCommand::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<LoopbackServer>();
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    m_env.remove(QStringLiteral("SCRIVLO_SEGMENTATION_MODEL"));
    for (const char *name : {"SCRIVLO_OPENAI_URL", "SCRIVLO_SERVER_URL", "SCRIVLO_BACKEND"})
        m_env.insert(QString::fromLatin1(name), m_server->url(QStringLiteral("/v1")).toString());
}

TestFileCommand::Result TestFileCommand::run(const QStringList &args)
{
    auto task = [](QStringList args, QProcessEnvironment env) -> QCoro::Task<Result> {
        QProcess process;
        process.setProcessEnvironment(env);
        args.prepend(QStringLiteral("file"));
        co_await qCoro(process).start(QStringLiteral(SCRIVLO_BINARY), args);
        process.closeWriteChannel();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(100));
        co_return Result{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                         process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    };
    return runTask(task(args, m_env), std::chrono::seconds(110));
}

QString TestFileCommand::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_home->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
}

void TestFileCommand::actions_data()
{
    QTest::addColumn<QStringList>("args"); // FILE is the file below
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err"); // a pattern

    QTest::newRow("by id, heading on stderr") << QStringList{"dedupe", "FILE"} << "notes.md" << QByteArray("a\na\nb\n")
                                              << 0 << QByteArray("a\nb\n") << "^Removed 1 duplicate line\\n$";
    QTest::newRow("by title") << QStringList{"Sort lines A–Z", "FILE"} << "list.txt" << QByteArray("item 10\nitem 2")
                              << 0 << QByteArray("item 2\nitem 10\n") << "^$";
    QTest::newRow("json pretty") << QStringList{"jsonPretty", "FILE"} << "d.json" << QByteArray(R"({"b":1,"a":2})") << 0
                                 << QByteArray("{\n  \"a\": 2,\n  \"b\": 1\n}\n") << "^$";
    QTest::newRow("word count") << QStringList{"word count", "FILE"} << "n.txt" << QByteArray("one two\nthree") << 0
                                << QByteArray("3 words · 13 characters · 2 lines · about 1 min to read\n") << "^$";
    QTest::newRow("list for a csv") << QStringList{"--list", "FILE"} << "rows.csv" << QByteArray("a,b\n1,2") << 0
                                    << QByteArray("csvDedupe\tRemove duplicate rows\ncsvToJSON\tConvert to JSON\n"
                                                  "dataSummary\tSummarize data\t(AI)\n")
                                    << "^$";
    QTest::newRow("a tool's own message")
        << QStringList{"jsonToCSV", "FILE"} << "o.json" << QByteArray("{\"a\":1}") << 1 << QByteArray()
        << "^To convert to CSV, the JSON needs to be a list of objects.\\n$";
    QTest::newRow("action of another kind")
        << QStringList{"extract", "FILE"} << "n.txt" << QByteArray("x") << 2 << QByteArray()
        << "\"extract\" is not an action for this Text file "
           "\\(choose summarize, grammar, reply, dedupe, sort, stats\\)";
    QTest::newRow("a kind with no actions") << QStringList{"stats", "FILE"} << "blob.bin" << QByteArray("a\0b", 3) << 1
                                            << QByteArray() << "^Scrivlo can't read this kind of file yet\\.";
    QTest::newRow("too large") << QStringList{"stats", "FILE"} << "big.txt" << QByteArray(25 * 1024 * 1024 + 1, 'a')
                               << 1 << QByteArray() << "^That file is too large \\(over 25 MB\\)\\.\\n$";
    QTest::newRow("missing file") << QStringList{"stats", "missing.txt"} << "" << QByteArray() << 1 << QByteArray()
                                  << "^Couldn't read missing.txt: ";
    QTest::newRow("image needs -o") << QStringList{"removeBG", "FILE"} << "p.png" << QByteArray() << 2 << QByteArray()
                                    << "the result is an image: name a file with -o FILE";
    QTest::newRow("no file") << QStringList{"stats"} << "" << QByteArray() << 2 << QByteArray()
                             << "name an action and a file\\nUsage: scrivlo file ACTION FILE";
}

void TestFileCommand::actions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    if (name == u"p.png") {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.save(m_home->filePath(name));
    } else if (!name.isEmpty()) {
        const QString path = write(name, content);
        args.replaceInStrings(QStringLiteral("FILE"), path);
    }
    args.replaceInStrings(QStringLiteral("FILE"), m_home->filePath(name));
    const Result result = run(args);
    QVERIFY2(QRegularExpression(err).match(result.err).hasMatch(), qPrintable(result.err));
    QCOMPARE(result.out, out);
    QCOMPARE(result.exitCode, exitCode);
}

void TestFileCommand::pdfAndImages()
{
    const QString pdf = m_home->filePath(QStringLiteral("report.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.drawText(40, 60, QStringLiteral("Quarterly figures are up."));
    }
    Result result = run({QStringLiteral("extract"), pdf});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QByteArray("Quarterly figures are up.\n"));
    result = run({QStringLiteral("--list"), pdf});
    QCOMPARE(result.out,
             QByteArray("extract\tExtract text\nsummarize\tSummarize\t(AI)\nkeyPoints\tKey points\t(AI)\n"
                        "translate\tTranslate\t(AI)\nstats\tWord count\n"));

    // The cut-out goes to the -o file, as Save would write it.
    QImage picture(120, 120, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setBrush(Qt::darkBlue);
        painter.drawEllipse(35, 35, 50, 50);
    }
    const QString png = m_home->filePath(QStringLiteral("ball.png"));
    QVERIFY(picture.save(png));
    const QString cut = m_home->filePath(QStringLiteral("cut.png"));
    result = run({QStringLiteral("Remove background"), png, QStringLiteral("-o"), cut});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QImage saved(cut);
    QCOMPARE(saved.size(), picture.size());
    QCOMPARE(qAlpha(saved.pixel(2, 2)), 0);
}

void TestFileCommand::aiActionsRunLikePrompts()
{
    const QString notes = write(QStringLiteral("notes.txt"), "Meeting moved to Friday.");
    // Hosted AI without an account: the app's own words.
    Result result = run({QStringLiteral("Summarize"), notes});
    QCOMPARE(result.err, QStringLiteral("Please sign in again.\n"));
    QCOMPARE(result.exitCode, 1);

    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("stores a key: needs the private Secret Service of scripts/test");
    m_server->on("POST", QStringLiteral("/v1/chat/completions"),
                 [](const RecordedRequest &) { return ScriptedReply::chatAnswer("- **Friday**"); });
    auto plain = [this](const QStringList &args, const QByteArray &input) {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(QStringLiteral(SCRIVLO_BINARY), args);
        process.write(input);
        process.closeWriteChannel();
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    QVERIFY(plain({QStringLiteral("provider"), QStringLiteral("openai")}, {}));
    QVERIFY(plain({QStringLiteral("key"), QStringLiteral("set"), QStringLiteral("openai")}, "sk-file-test\n"));
    result = run({QStringLiteral("summarize"), notes});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QByteArray("• Friday\n")); // prose comes out plain
    const QString sent
        = m_server->requests().last().json()[QStringLiteral("messages")][1][QStringLiteral("content")].toString();
    QVERIFY2(sent.contains(QStringLiteral("Summarize the key points as a few short bullet points.")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("Meeting moved to Friday.")), qPrintable(sent));
}

QTEST_MAIN(TestFileCommand)
#include "tst_filecommand.moc"
