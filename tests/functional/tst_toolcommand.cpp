#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// "scrivlo tool": the real program on standard input, files and -o, with its messages and exit statuses.
class TestToolCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textTools_data();
    void textTools();
    void filesInAndOut();
    void imagesAndPdfs();

private:
    struct Result
    {
        QByteArray out;
        QByteArray err;
        int status = -1;
    };
    Result scrivlo(const QStringList &args, const QByteArray &input = {});
    QString write(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
};

TestToolCommand::Result TestToolCommand::scrivlo(const QStringList &args, const QByteArray &input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("SCRIVLO_SEGMENTATION_MODEL"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SCRIVLO_BINARY), QStringList{QStringLiteral("tool")} + args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        qFatal("scrivlo tool did not finish");
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

QString TestToolCommand::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
}

void TestToolCommand::textTools_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");
    QTest::newRow("stats") << "stats" << QByteArray("one two\nthree")
                           << QByteArray("3 words · 13 characters · 2 lines · about 1 min to read\n") << QByteArray()
                           << 0;
    QTest::newRow("dedupe-lines") << "dedupe-lines" << QByteArray("a\n a\nb\n") << QByteArray("a\nb\n")
                                  << QByteArray("Removed 1 duplicate line\n") << 0;
    QTest::newRow("sort-lines") << "sort-lines" << QByteArray("item 10\nBanana\n\nitem 2\napple")
                                << QByteArray("apple\nBanana\nitem 2\nitem 10\n") << QByteArray() << 0;
    QTest::newRow("dedupe-csv") << "dedupe-csv" << QByteArray("h\n1\n1\n1") << QByteArray("h\n1\n")
                                << QByteArray("Removed 2 duplicate rows\n") << 0;
    QTest::newRow("csv-to-json") << "csv-to-json" << QByteArray("name,age\nAnn")
                                 << QByteArray("[\n  {\n    \"age\": \"\",\n    \"name\": \"Ann\"\n  }\n]\n")
                                 << QByteArray() << 0;
    QTest::newRow("json-pretty") << "json-pretty" << QByteArray(R"({"b":[],"a":0.10})")
                                 << QByteArray("{\n  \"a\": 0.10,\n  \"b\": []\n}\n") << QByteArray() << 0;
    QTest::newRow("json-compact") << "json-compact" << QByteArray("{\n \"b\": 12345678901234567890, \"a\": \"\\/\"}")
                                  << QByteArray("{\"b\":12345678901234567890,\"a\":\"/\"}\n") << QByteArray() << 0;
    QTest::newRow("json-to-csv") << "json-to-csv" << QByteArray(R"([{"b":"x, y","a":1}])")
                                 << QByteArray("a,b\n1,\"x, y\"\n") << QByteArray() << 0;
    QTest::newRow("invalid JSON") << "json-pretty" << QByteArray("{nope}") << QByteArray()
                                  << QByteArray("This isn't valid JSON.\n") << 1;
    QTest::newRow("empty CSV") << "csv-to-json" << QByteArray("\n\n") << QByteArray()
                               << QByteArray("This CSV is empty.\n") << 1;
    QTest::newRow("JSON not a list") << "json-to-csv" << QByteArray("{}") << QByteArray()
                                     << QByteArray("To convert to CSV, the JSON needs to be a list of objects.\n") << 1;
    QTest::newRow("unknown tool") << "shout" << QByteArray() << QByteArray() << QByteArray() << 2;
}

void TestToolCommand::textTools()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);
    const Result result = scrivlo({tool}, input);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    if (status == 2)
        QVERIFY(result.err.contains("Usage: scrivlo tool NAME"));
    else
        QCOMPARE(result.err, err);
}

void TestToolCommand::filesInAndOut()
{
    const QString input = write(QStringLiteral("in.json"), R"({"b": 1, "a": [1.0]})");
    const QString output = m_dir.filePath(QStringLiteral("out.json"));
    Result result = scrivlo({QStringLiteral("json-compact"), input, QStringLiteral("-o"), output});
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.isEmpty());
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(R"({"b":1,"a":[1.0]})")); // a file gets the result exactly
    file.close();

    // A failed run leaves the -o file as it was.
    result = scrivlo({QStringLiteral("json-to-csv"), input, QStringLiteral("-o"), output});
    QCOMPARE(result.status, 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(R"({"b":1,"a":[1.0]})"));

    result = scrivlo({QStringLiteral("stats"), m_dir.filePath(QStringLiteral("missing.txt"))});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.startsWith("Couldn't read " + m_dir.filePath(QStringLiteral("missing.txt")).toUtf8()),
             result.err);
    QCOMPARE(scrivlo({QStringLiteral("stats"), QStringLiteral("-o")}).status, 2);
    QCOMPARE(scrivlo({}).status, 2);
}

void TestToolCommand::imagesAndPdfs()
{
    QImage page(900, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(40, 110, QStringLiteral("Hello from Scrivlo"));
    }
    const QString png = m_dir.filePath(QStringLiteral("page.png"));
    QVERIFY(page.save(png));
    Result result = scrivlo({QStringLiteral("ocr"), png});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, QByteArray("Hello from Scrivlo\n"));
    QCOMPARE(result.status, 0);
    result = scrivlo({QStringLiteral("ocr")}, "not an image");
    QCOMPARE(result.err, QByteArray("Couldn't read that image.\n"));
    QCOMPARE(result.status, 1);

    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(QColor(40, 140, 60));
    {
        QPainter painter(&picture);
        painter.setBrush(QColor(230, 200, 30));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(100, 75), 40, 40);
    }
    const QString picturePath = m_dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(picture.save(picturePath));
    const QString cutPath = m_dir.filePath(QStringLiteral("cut.png"));
    result = scrivlo({QStringLiteral("remove-background"), picturePath, QStringLiteral("-o"), cutPath});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, 0);
    const QImage cut(cutPath);
    QCOMPARE(cut.size(), picture.size());
    QCOMPARE(qAlpha(cut.pixel(100, 75)), 255);
    QCOMPARE(qAlpha(cut.pixel(3, 3)), 0);

    // A segmentation model named in the settings is the one used: here one that cannot be read.
    const QString model = write(QStringLiteral("model.onnx"), "not a model");
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("config/Scrivlo"))));
    write(QStringLiteral("config/Scrivlo/Scrivlo.conf"), "[General]\nsegmentationModel=" + model.toUtf8() + '\n');
    result = scrivlo({QStringLiteral("remove-background"), picturePath, QStringLiteral("-o"), cutPath});
    QCOMPARE(result.err, "Couldn't load the segmentation model " + model.toUtf8() + ".\n");
    QCOMPARE(result.status, 1);
    QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("config/Scrivlo/Scrivlo.conf"))));

    const QString pdf = m_dir.filePath(QStringLiteral("doc.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.drawText(40, 60, QStringLiteral("A line that was wrapped by the"));
        painter.drawText(40, 76, QStringLiteral("program that wrote it"));
    }
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    result = scrivlo({QStringLiteral("pdf-text")}, file.readAll());
    QCOMPARE(result.out, QByteArray("A line that was wrapped by the program that wrote it\n"));
    QCOMPARE(scrivlo({QStringLiteral("pdf-text"), pdf}).out, result.out);
    result = scrivlo({QStringLiteral("pdf-text")}, "%PDF-1.7 broken");
    QCOMPARE(result.err, QByteArray("Couldn't open that PDF.\n"));
    QCOMPARE(result.status, 1);
}

QTEST_MAIN(TestToolCommand)
#include "tst_toolcommand.moc"
