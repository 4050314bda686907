#include "core/aiservice.h"
#include "core/appsettings.h"
#include "core/defaultprompts.h"
#include "core/eventlog.h"
#include "core/usageservice.h"
#include "fakes.h"
#include "files/fileactions.h"
#include "files/fileintake.h"
#include "files/filemodel.h"
#include "files/helperfiletools.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using Kind = FileItem::Kind;

namespace {

class RecordedEvents : public EventLog
{
public:
    QList<std::pair<QString, QVariantMap>> events;
    void log(const QString &name, const QVariantMap &params) override { events.append({name, params}); }
};

// The real helper, counted: how often each tool was asked for.
class CountedTools : public HelperFileTools
{
public:
    using HelperFileTools::HelperFileTools;
    int pdfCalls = 0;
    int ocrCalls = 0;
    QCoro::Task<QString> pdfText(QString path) override
    {
        ++pdfCalls;
        return HelperFileTools::pdfText(std::move(path));
    }
    QCoro::Task<QString> recognizeText(QImage image) override
    {
        ++ocrCalls;
        return HelperFileTools::recognizeText(std::move(image));
    }
};

QByteArray png(const QImage &image)
{
    return FileIntake::pngData(image);
}

QImage textImage(const QString &text)
{
    QImage page(900, 160, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(40, 100, text);
    return page;
}

// A dark disc on white: a clear subject.
QImage ball()
{
    QImage square(120, 120, QImage::Format_RGB32);
    square.fill(Qt::white);
    QPainter painter(&square);
    painter.setBrush(Qt::darkBlue);
    painter.drawEllipse(35, 35, 50, 50);
    return square;
}

QByteArray pdf(const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        int y = 60;
        for (const QString &line : lines)
            painter.drawText(40, y += 16, line);
        if (lines.isEmpty())
            painter.fillRect(40, 40, 200, 100, Qt::black); // a page with no text layer
    }
    return bytes;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims 100,000 × 100,000 pixels, followed by one tiny data chunk.
QByteArray hugeClaimPng()
{
    const auto be = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return be(quint32(data.size())) + type + data + be(crc32(type + data));
    };
    const QByteArray header = be(100000) + be(100000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, '\0'))
        + chunk("IEND", {});
}

ScriptedReply delayed(const QString &output, int milliseconds)
{
    ScriptedReply reply = ScriptedReply::json(200, QJsonObject{{QStringLiteral("output"), output}});
    reply.delay = std::chrono::milliseconds(milliseconds);
    return reply;
}

QStringList ids(const QList<FileAction> &actions)
{
    QStringList list;
    for (const FileAction &action : actions)
        list << action.id;
    return list;
}

} // namespace

// The file the sidebar holds, on real parts: the shared MIME database, the scrivlo-pdf helper for PDFs and
// images, and the AI service against a loopback server. Kinds, limits, every action's result and name,
// failures in the user's words, one action at a time, cancelling, and the result's copy, typed and saved forms.
class TestFileModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void sizeLimits_data();
    void sizeLimits();
    void actionsPerKind_data();
    void actionsPerKind();
    void findsActionsByIdOrTitle();
    void localActions_data();
    void localActions();
    void helperActions_data();
    void helperActions();
    void fileChangesAfterLoading();
    void aiActionsSendTheirInstruction_data();
    void aiActionsSendTheirInstruction();
    void longTextIsCut();
    void pdfTextIsExtractedOnce();
    void userPromptRun();
    void aiFailureKeepsFileAndResult();
    void oneActionAtATime();
    void cancelAndResetDropTheRunningAction();
    void outputForms();
    void imagesFromMemory();

private:
    QString write(const QString &name, const QByteArray &bytes);
    void answerNextRun(const QString &output);

    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<FakeTokenProvider> m_auth;
    std::unique_ptr<UsageService> m_usage;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AIService> m_ai;
    std::unique_ptr<RecordedEvents> m_events;
    std::unique_ptr<CountedTools> m_tools;
    std::unique_ptr<FileModel> m_model;
};

void TestFileModel::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    qunsetenv("SCRIVLO_SEGMENTATION_MODEL");
}

void TestFileModel::init()
{
    m_server = std::make_unique<LoopbackServer>();
    qputenv("SCRIVLO_SERVER_URL", m_server->url().toEncoded());
    m_secrets = std::make_unique<MemorySecretStore>();
    m_auth = std::make_unique<FakeTokenProvider>();
    m_usage = std::make_unique<UsageService>();
    m_settings = std::make_unique<AppSettings>(*m_secrets, m_dir.filePath(QStringLiteral("settings.conf")));
    m_ai = std::make_unique<AIService>(*m_settings, *m_secrets, *m_auth, *m_usage);
    m_events = std::make_unique<RecordedEvents>();
    m_tools = std::make_unique<CountedTools>(QStringLiteral(SCRIVLO_FILES_BINARY));
    m_model = std::make_unique<FileModel>(FileModel::Parts{*m_settings, *m_ai, *m_events, *m_tools});
}

void TestFileModel::cleanup()
{
    m_model.reset();
    m_tools.reset();
    m_ai.reset();
    m_settings.reset();
    m_server.reset();
}

QString TestFileModel::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
}

void TestFileModel::answerNextRun(const QString &output)
{
    m_server->enqueue("POST", QStringLiteral("/api/run"),
                      ScriptedReply::json(200,
                                          QJsonObject{{QStringLiteral("output"), output},
                                                      {QStringLiteral("tokens"), 7},
                                                      {QStringLiteral("secondsSaved"), 40}}));
}

void TestFileModel::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text"); // for the text kinds

    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QByteArray pngBytes = png(picture);
    QByteArray latin1("caf\xe9\n");
    QByteArray lateZero(5000, 'x');
    lateZero[4500] = '\0';
    QByteArray random(256 * 1024, '\0');
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);

    QTest::newRow("png by extension") << "photo.png" << pngBytes << Kind::Image << "";
    QTest::newRow("png by content") << "photo" << pngBytes << Kind::Image << "";
    QTest::newRow("png named .txt is read as what its name says") << "photo.txt" << pngBytes << Kind::Other << "";
    QTest::newRow("pdf by extension") << "report.pdf" << pdf({QStringLiteral("Hello")}) << Kind::Pdf << "";
    QTest::newRow("pdf by content") << "report" << pdf({QStringLiteral("Hello")}) << Kind::Pdf << "";
    QTest::newRow("csv, upper-case extension") << "data.CSV" << QByteArray("a,b\n1,2\n") << Kind::Csv << "a,b\n1,2\n";
    QTest::newRow("json") << "data.json" << QByteArray("{\"a\": 1}") << Kind::Json << "{\"a\": 1}";
    QTest::newRow("markdown") << "notes.md" << QByteArray("# Notes\n") << Kind::Text << "# Notes\n";
    QTest::newRow("utf-8 without extension") << "notes" << QByteArray("ünïcode\n") << Kind::Text << "ünïcode\n";
    QTest::newRow("latin-1") << "old.txt" << latin1 << Kind::Text << "café\n";
    QTest::newRow("zero byte early") << "nul.txt" << QByteArray("ab\0cd", 5) << Kind::Other << "";
    QTest::newRow("zero byte after 4096") << "late.txt" << lateZero << Kind::Text << QString::fromLatin1(lateZero);
    QTest::newRow("empty") << "empty.txt" << QByteArray() << Kind::Other << "";
    QTest::newRow("6 MB log") << "big.log" << QByteArray(6 * 1024 * 1024, 'x') << Kind::Other << "";
    QTest::newRow("image that does not decode") << "broken.png" << pngBytes.left(60) << Kind::Other << "";
    QTest::newRow("png claiming 100,000 × 100,000") << "huge.png" << hugeClaimPng() << Kind::Other << "";
    QTest::newRow("random bytes named .json") << "random.json" << random << Kind::Other << "";
}

void TestFileModel::kinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    m_model->load(write(name, bytes));
    QVERIFY(!m_model->error());
    QVERIFY(m_model->item());
    const FileItem &item = *m_model->item();
    QCOMPARE(item.name, name);
    QCOMPARE(item.kind, kind);
    QCOMPARE(item.byteSize, bytes.size());
    QCOMPARE(item.image.isNull(), kind != Kind::Image);
    QCOMPARE(item.text.has_value(), kind == Kind::Csv || kind == Kind::Json || kind == Kind::Text);
    QCOMPARE(item.text.value_or(QString()), text);
    QCOMPARE(m_model->actions().isEmpty(), kind == Kind::Other);
}

void TestFileModel::sizeLimits_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("loads");
    QTest::newRow("25 MB exactly") << qint64(25 * 1024 * 1024) << true;
    QTest::newRow("one byte over") << qint64(25 * 1024 * 1024 + 1) << false;
}

void TestFileModel::sizeLimits()
{
    QFETCH(qint64, size);
    QFETCH(bool, loads);
    // The previous result and file go when another file comes, loaded or refused.
    m_model->load(write(QStringLiteral("small.txt"), "a\na\n"));
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("dedupe"))));
    QVERIFY(m_model->output());

    QFile file(m_dir.filePath(QStringLiteral("big.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    file.close();
    m_model->load(file.fileName());
    QCOMPARE(m_model->item().has_value(), loads);
    QCOMPARE(m_model->error(),
             loads ? std::nullopt : std::optional(QStringLiteral("That file is too large (over 25 MB).")));
    QVERIFY(!m_model->output());
    if (loads)
        QCOMPARE(m_model->item()->kind, Kind::Other); // beyond the 5 MB of a text

    // A folder, or a file that is gone, cannot be read: a file of kind other, no crash.
    m_model->load(m_dir.path());
    QCOMPARE(m_model->item()->kind, Kind::Other);
    m_model->load(m_dir.filePath(QStringLiteral("missing.txt")));
    QCOMPARE(m_model->item()->kind, Kind::Other);
    QCOMPARE(m_model->item()->byteSize, 0);
}

void TestFileModel::actionsPerKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("ai");
    QTest::newRow("image") << Kind::Image
                           << QStringList{"ocr", "removeBG", "reply", "summarize", "translate", "explain"}
                           << QStringList{"reply", "summarize", "translate", "explain"};
    QTest::newRow("pdf") << Kind::Pdf << QStringList{"extract", "summarize", "keyPoints", "translate", "stats"}
                         << QStringList{"summarize", "keyPoints", "translate"};
    QTest::newRow("csv") << Kind::Csv << QStringList{"csvDedupe", "csvToJSON", "dataSummary"}
                         << QStringList{"dataSummary"};
    QTest::newRow("json") << Kind::Json << QStringList{"jsonPretty", "jsonMinify", "jsonToCSV", "explain"}
                          << QStringList{"explain"};
    QTest::newRow("text") << Kind::Text << QStringList{"summarize", "grammar", "reply", "dedupe", "sort", "stats"}
                          << QStringList{"summarize", "grammar", "reply"};
    QTest::newRow("other") << Kind::Other << QStringList{} << QStringList{};
}

void TestFileModel::actionsPerKind()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, ai);
    const QList<FileAction> actions = FileActions::forKind(kind);
    QCOMPARE(::ids(actions), ids);
    QStringList usingAi;
    for (const FileAction &action : actions) {
        if (action.usesAI) {
            usingAi << action.id;
            QVERIFY(FileActions::aiInstruction(action.id));
        } else {
            QVERIFY(!FileActions::aiInstruction(action.id));
        }
        QVERIFY(!action.title.isEmpty() && !action.icon.isEmpty());
    }
    QCOMPARE(usingAi, ai);
}

void TestFileModel::findsActionsByIdOrTitle()
{
    QCOMPARE(FileActions::find(Kind::Pdf, QStringLiteral("extract"))->title, QStringLiteral("Extract text"));
    QCOMPARE(FileActions::find(Kind::Pdf, QStringLiteral("summarize"))->id, QStringLiteral("summarize"));
    QCOMPARE(FileActions::find(Kind::Text, QStringLiteral("sort lines a–z"))->id, QStringLiteral("sort"));
    QVERIFY(!FileActions::find(Kind::Csv, QStringLiteral("extract")));
    QVERIFY(!FileActions::find(Kind::Other, QStringLiteral("stats")));
    // The default prompts' instructions where a template key exists, the built-in texts otherwise.
    QCOMPARE(FileActions::aiInstruction(QStringLiteral("reply")),
             DefaultPrompts::instruction(QStringLiteral("quick_reply")));
    QCOMPARE(*FileActions::aiInstruction(QStringLiteral("summarize")),
             QStringLiteral("Summarize the key points as a few short bullet points."));
    QCOMPARE(*FileActions::aiInstruction(QStringLiteral("keyPoints")),
             QStringLiteral("List the most important points as short bullet points, most important first."));
}

void TestFileModel::localActions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prose");
    QTest::addColumn<QString>("fileName"); // "-" for none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("error");

    QTest::newRow("dedupe, one") << "notes.md" << QByteArray("a\n a\nb") << "dedupe"
                                 << "a\nb" << false << "notes (deduped).md"
                                 << "Removed 1 duplicate line"
                                 << "";
    QTest::newRow("dedupe, two, no extension") << "notes" << QByteArray("a\na\na") << "dedupe"
                                               << "a" << false << "notes (deduped).txt"
                                               << "Removed 2 duplicate lines"
                                               << "";
    QTest::newRow("sort") << "list.txt" << QByteArray("item 10\nBanana\n\nitem 2\napple") << "sort"
                          << "apple\nBanana\nitem 2\nitem 10" << false << "list (sorted).txt"
                          << "Sort lines A–Z"
                          << "";
    QTest::newRow("word count") << "note.txt" << QByteArray("one two\nthree") << "stats"
                                << "3 words · 13 characters · 2 lines · about 1 min to read" << true << "-"
                                << "Word count"
                                << "";
    QTest::newRow("word count of blank text") << "blank.txt" << QByteArray(" \n\t\n") << "stats"
                                              << "" << false << ""
                                              << ""
                                              << "This file has no text to work with.";
    QTest::newRow("csv dedupe") << "rows.csv" << QByteArray("h\n1\n1\n2") << "csvDedupe"
                                << "h\n1\n2" << false << "rows (deduped).csv"
                                << "Removed 1 duplicate row"
                                << "";
    QTest::newRow("csv to json") << "rows.csv" << QByteArray("name,age\nAnn") << "csvToJSON"
                                 << "[\n  {\n    \"age\": \"\",\n    \"name\": \"Ann\"\n  }\n]" << false << "rows.json"
                                 << "Convert to JSON"
                                 << "";
    QTest::newRow("json pretty keeps the name") << "data.json" << QByteArray(R"({"b":1,"a":"x/y"})") << "jsonPretty"
                                                << "{\n  \"a\": \"x/y\",\n  \"b\": 1\n}" << false << "data.json"
                                                << "Format nicely"
                                                << "";
    QTest::newRow("json minify") << "data.json" << QByteArray("{ \"a\" : [1, 2] }") << "jsonMinify"
                                 << "{\"a\":[1,2]}" << false << "data.min.json"
                                 << "Minify"
                                 << "";
    QTest::newRow("json to csv") << "data.json" << QByteArray(R"([{"b":1,"a":2},{"c":"x, y","a":3}])") << "jsonToCSV"
                                 << "a,b,c\n2,1,\n3,,\"x, y\"" << false << "data.csv"
                                 << "Convert to CSV"
                                 << "";
    QTest::newRow("invalid json") << "bad.json" << QByteArray("{nope") << "jsonPretty"
                                  << "" << false << ""
                                  << ""
                                  << "This isn't valid JSON.";
    QTest::newRow("json that is not a list") << "one.json" << QByteArray("{\"a\":1}") << "jsonToCSV"
                                             << "" << false << ""
                                             << ""
                                             << "To convert to CSV, the JSON needs to be a list of objects.";
}

void TestFileModel::localActions()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(bool, prose);
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QFETCH(QString, error);
    m_model->load(write(name, bytes));
    const auto found = FileActions::find(m_model->item()->kind, action);
    QVERIFY(found);
    runTask(m_model->perform(*found));
    QVERIFY(!m_model->running());
    QCOMPARE(m_model->error().value_or(QString()), error);
    QVERIFY(m_model->item()); // an error never removes the file
    if (!error.isEmpty()) {
        QVERIFY(!m_model->output());
        return;
    }
    QVERIFY(m_model->output());
    const FileOutput &output = *m_model->output();
    QVERIFY(!output.isImage());
    QCOMPARE(output.text, text);
    QCOMPARE(output.prose, prose);
    QCOMPARE(output.fileName.value_or(QStringLiteral("-")), fileName);
    QCOMPARE(m_model->outputTitle(), title);
    QVERIFY(m_events->events.isEmpty()); // on-device actions report no AI run
}

void TestFileModel::helperActions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("contains"); // in the text result; empty for an image result
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("error");

    QTest::newRow("pdf text") << "report.pdf" << pdf({QStringLiteral("Quarterly figures are up.")}) << "extract"
                              << "Quarterly figures are up."
                              << "report.txt"
                              << "";
    QTest::newRow("pdf word count") << "report.pdf" << pdf({QStringLiteral("one two three")}) << "stats"
                                    << "3 words"
                                    << "-"
                                    << "";
    QTest::newRow("pdf without text") << "scan.pdf" << pdf({}) << "extract"
                                      << ""
                                      << ""
                                      << "This PDF has no selectable text. Try a screenshot of it instead.";
    QTest::newRow("damaged pdf") << "damaged.pdf" << pdf({QStringLiteral("Hello")}).left(200) << "extract"
                                 << ""
                                 << ""
                                 << "Couldn't open that PDF.";
    QTest::newRow("image to text") << "shot.png" << png(textImage(QStringLiteral("Hello Scrivlo"))) << "ocr"
                                   << "Hello Scrivlo"
                                   << "shot.txt"
                                   << "";
    QTest::newRow("image without text") << "blank.png" << png(QImage(300, 100, QImage::Format_RGB32)) << "ocr"
                                        << ""
                                        << ""
                                        << "No text found in this image.";
    QTest::newRow("remove background") << "ball.png" << png(ball()) << "removeBG"
                                       << ""
                                       << "ball (no background).png"
                                       << "";
}

void TestFileModel::helperActions()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, action);
    QFETCH(QString, contains);
    QFETCH(QString, fileName);
    QFETCH(QString, error);
    m_model->load(write(name, bytes));
    QVERIFY(m_model->item());
    const auto found = FileActions::find(m_model->item()->kind, action);
    QVERIFY(found);
    QSignalSpy running(m_model.get(), &FileModel::runningChanged);
    runTask(m_model->perform(*found), std::chrono::minutes(2));
    QCOMPARE(running.count(), 2); // set while the helper works, cleared after
    QVERIFY(!m_model->running());
    QCOMPARE(m_model->error().value_or(QString()), error);
    if (!error.isEmpty())
        return;
    const FileOutput &output = *m_model->output();
    QCOMPARE(output.fileName.value_or(QStringLiteral("-")), fileName);
    QCOMPARE(m_model->outputTitle(), found->title);
    if (action == u"removeBG") {
        QVERIFY(output.isImage());
        QCOMPARE(output.image.size(), m_model->item()->image.size());
        QCOMPARE(qAlpha(output.image.pixel(2, 2)), 0); // the white border is gone
        QVERIFY(qAlpha(output.image.pixel(60, 60)) > 200); // the subject stays
    } else {
        QVERIFY2(output.text.contains(contains), qPrintable(output.text));
        QVERIFY(output.prose);
    }
}

void TestFileModel::fileChangesAfterLoading()
{
    // A text is read when it comes: a later change to the file changes nothing.
    const QString notes = write(QStringLiteral("notes.txt"), "b\na\n");
    m_model->load(notes);
    write(QStringLiteral("notes.txt"), "z\ny\n");
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("sort"))));
    QCOMPARE(m_model->output()->text, QStringLiteral("a\nb"));

    // A PDF is read when an action needs it: gone meanwhile, it says so, and the file card stays.
    const QString report = write(QStringLiteral("gone.pdf"), pdf({QStringLiteral("Hello")}));
    m_model->load(report);
    QVERIFY(QFile::remove(report));
    runTask(m_model->perform(*FileActions::find(Kind::Pdf, QStringLiteral("extract"))));
    QCOMPARE(m_model->error(), QStringLiteral("Couldn't open that PDF."));
    QCOMPARE(m_model->item()->name, QStringLiteral("gone.pdf"));

    // An image is the picture shown when it came, whatever happens to the file.
    const QString shot = write(QStringLiteral("shot.png"), png(textImage(QStringLiteral("Hello Scrivlo"))));
    m_model->load(shot);
    write(QStringLiteral("shot.png"), "not an image any more");
    runTask(m_model->perform(*FileActions::find(Kind::Image, QStringLiteral("ocr"))), std::chrono::minutes(2));
    QVERIFY2(m_model->output()->text.contains(QStringLiteral("Hello Scrivlo")), qPrintable(m_model->output()->text));
}

void TestFileModel::aiActionsSendTheirInstruction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QString>("sent");
    QTest::newRow("summarize text") << "notes.txt" << QByteArray("  Some notes.\n") << "summarize"
                                    << "Summarize the key points as a few short bullet points."
                                    << "  Some notes.\n";
    QTest::newRow("fix grammar") << "notes.txt" << QByteArray("teh cat") << "grammar"
                                 << "Fix spelling, grammar and punctuation. Do not change anything else."
                                 << "teh cat";
    QTest::newRow("explain json") << "data.json" << QByteArray("{\"a\":1}") << "explain"
                                  << "Explain this in simple words that anyone can understand."
                                  << "{\"a\":1}";
    QTest::newRow("summarize data") << "rows.csv" << QByteArray("a,b\n1,2") << "dataSummary"
                                    << "This is CSV data. Describe what it contains (columns, number of rows) and "
                                       "point out notable patterns, totals or outliers in a few short bullet points."
                                    << "a,b\n1,2";
    QTest::newRow("key points of a pdf") << "report.pdf" << pdf({QStringLiteral("Sales grew.")}) << "keyPoints"
                                         << "List the most important points as short bullet points, most important "
                                            "first."
                                         << "Sales grew.";
    QTest::newRow("translate an image") << "shot.png" << png(textImage(QStringLiteral("Hello Scrivlo"))) << "translate"
                                        << "Translate this into natural, fluent English."
                                        << "Hello Scrivlo";
}

void TestFileModel::aiActionsSendTheirInstruction()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, action);
    QFETCH(QString, instruction);
    QFETCH(QString, sent);
    m_model->load(write(name, bytes));
    const FileAction found = *FileActions::find(m_model->item()->kind, action);
    answerNextRun(QStringLiteral("**Answer** here"));
    runTask(m_model->perform(found), std::chrono::minutes(2));
    QVERIFY2(!m_model->error(), qPrintable(m_model->error().value_or(QString())));

    const auto requests = m_server->requests(QStringLiteral("/api/run"));
    QCOMPARE(requests.size(), 1);
    const QJsonObject body = requests.first().json().toObject();
    QCOMPARE(body.value(QStringLiteral("instruction")).toString(), instruction);
    QVERIFY2(body.value(QStringLiteral("text")).toString().contains(sent),
             qPrintable(body.value(QStringLiteral("text")).toString()));

    const FileOutput &output = *m_model->output();
    QCOMPARE(output.text, QStringLiteral("**Answer** here"));
    QVERIFY(output.prose);
    QCOMPARE(*output.fileName,
             QFileInfo(name).completeBaseName() + QStringLiteral(" (") + found.title + QStringLiteral(").txt"));
    QCOMPARE(m_model->outputTitle(), found.title);
    QCOMPARE(m_events->events.size(), 1);
    const auto &[event, params] = m_events->events.first();
    QCOMPARE(event, QStringLiteral("prompt_run"));
    QCOMPARE(params,
             (QVariantMap{{QStringLiteral("prompt"), action},
                          {QStringLiteral("source"), QStringLiteral("file")},
                          {QStringLiteral("provider"), QStringLiteral("scrivlo")},
                          {QStringLiteral("tokens"), qint64(7)},
                          {QStringLiteral("seconds_saved"), qint64(40)}}));
}

void TestFileModel::longTextIsCut()
{
    QByteArray text;
    for (int i = 0; text.size() < 15000; ++i)
        text += "word" + QByteArray::number(i % 10) + ' ';
    text.truncate(15000);
    m_model->load(write(QStringLiteral("long.txt"), text));
    answerNextRun(QStringLiteral("Short."));
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("summarize"))));
    QCOMPARE(m_model->outputTitle(), QStringLiteral("Summarize (first part of the file)"));
    const QString sent
        = m_server->requests(QStringLiteral("/api/run")).first().json()[QStringLiteral("text")].toString();
    QCOMPARE(sent, QString::fromLatin1(text.left(12000)));
}

void TestFileModel::pdfTextIsExtractedOnce()
{
    m_model->load(write(QStringLiteral("report.pdf"), pdf({QStringLiteral("Sales grew.")})));
    for (int i = 0; i < 2; ++i) {
        answerNextRun(QStringLiteral("Sales went up."));
        runTask(m_model->perform(*FileActions::find(Kind::Pdf, QStringLiteral("summarize"))));
        QVERIFY(!m_model->error());
    }
    QCOMPARE(m_tools->pdfCalls, 1);
    const auto requests = m_server->requests(QStringLiteral("/api/run"));
    QCOMPARE(requests.size(), 2);
    QVERIFY(requests[1].json()[QStringLiteral("text")].toString().contains(QStringLiteral("Sales grew.")));
    QCOMPARE(requests[1].json()[QStringLiteral("text")], requests[0].json()[QStringLiteral("text")]);
    // A new file is read anew.
    m_model->load(write(QStringLiteral("other.pdf"), pdf({QStringLiteral("Costs fell.")})));
    runTask(m_model->perform(*FileActions::find(Kind::Pdf, QStringLiteral("extract"))));
    QCOMPARE(m_tools->pdfCalls, 2);
    QVERIFY(m_model->output()->text.contains(QStringLiteral("Costs fell.")));
}

void TestFileModel::userPromptRun()
{
    m_model->load(write(QStringLiteral("mail.txt"), "Can we meet on Friday?"));
    Prompt prompt;
    prompt.id = QStringLiteral("P1");
    prompt.title = QStringLiteral("Make it formal");
    prompt.instruction = QStringLiteral("Rewrite formally.");
    QSignalSpy running(m_model.get(), &FileModel::runningChanged);
    connect(m_model.get(), &FileModel::runningChanged, this, [this, &prompt] {
        if (m_model->running())
            QCOMPARE(*m_model->running(), QStringLiteral("prompt:") + prompt.id);
    });
    answerNextRun(QStringLiteral("Would Friday suit you for a meeting?"));
    runTask(m_model->run(prompt));
    QCOMPARE(running.count(), 2);
    QCOMPARE(m_server->requests(QStringLiteral("/api/run")).first().json()[QStringLiteral("instruction")].toString(),
             prompt.instruction);
    QCOMPARE(*m_model->output()->fileName, QStringLiteral("mail (Make it formal).txt"));
    QCOMPARE(m_model->outputTitle(), prompt.title);
    QCOMPARE(m_events->events.first().second.value(QStringLiteral("prompt")), QStringLiteral("custom"));
    prompt.templateKey = QStringLiteral("formal");
    answerNextRun(QStringLiteral("Again."));
    runTask(m_model->run(prompt));
    QCOMPARE(m_events->events.last().second.value(QStringLiteral("prompt")), QStringLiteral("formal"));
}

void TestFileModel::aiFailureKeepsFileAndResult()
{
    m_model->load(write(QStringLiteral("notes.txt"), "b\na"));
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("sort"))));
    m_server->enqueue("POST", QStringLiteral("/api/run"),
                      ScriptedReply::json(503, QJsonObject{{QStringLiteral("message"), QStringLiteral("Busy.")}}));
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("summarize"))));
    QCOMPARE(m_model->error(), QStringLiteral("Busy."));
    QCOMPARE(m_model->output()->text, QStringLiteral("a\nb"));
    QVERIFY(m_model->item());
    QVERIFY(m_events->events.isEmpty());
    // Without a file nothing runs and nothing is said.
    m_model->reset();
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("sort"))));
    QVERIFY(!m_model->error() && !m_model->output());
}

void TestFileModel::oneActionAtATime()
{
    m_model->load(write(QStringLiteral("notes.txt"), "b\na"));
    m_server->enqueue("POST", QStringLiteral("/api/run"), delayed(QStringLiteral("Sum."), 300));
    auto first = m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("summarize")));
    QCOMPARE(*m_model->running(), QStringLiteral("summarize"));
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("sort")))); // ignored
    QCOMPARE(*m_model->running(), QStringLiteral("summarize"));
    QVERIFY(!m_model->output());
    runTask(std::move(first));
    QCOMPARE(m_model->output()->text, QStringLiteral("Sum."));
    QVERIFY(!m_model->running());
}

void TestFileModel::cancelAndResetDropTheRunningAction()
{
    // The helper is killed: no result, no error, and the next action runs.
    m_model->load(write(QStringLiteral("shot.png"), png(textImage(QStringLiteral("Hello Scrivlo")))));
    auto ocr = m_model->perform(*FileActions::find(Kind::Image, QStringLiteral("ocr")));
    QVERIFY(m_model->running());
    QTest::qWait(50);
    m_model->cancel();
    QVERIFY(!m_model->running());
    runTask(std::move(ocr));
    QVERIFY(!m_model->output() && !m_model->error() && !m_model->running());

    // An answer that comes after the file was replaced belongs to no file.
    m_model->load(write(QStringLiteral("a.txt"), "alpha"));
    m_server->enqueue("POST", QStringLiteral("/api/run"), delayed(QStringLiteral("Late."), 200));
    auto late = m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("summarize")));
    m_model->load(write(QStringLiteral("b.txt"), "b\na"));
    QVERIFY(!m_model->running());
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("sort"))));
    runTask(std::move(late));
    QCOMPARE(m_model->output()->text, QStringLiteral("a\nb"));
    QCOMPARE(m_model->item()->name, QStringLiteral("b.txt"));
    QVERIFY(m_events->events.isEmpty());
}

void TestFileModel::outputForms()
{
    m_model->load(write(QStringLiteral("data.json"), "{\"a\":1}"));
    runTask(m_model->perform(*FileActions::find(Kind::Json, QStringLiteral("jsonMinify"))));
    // Data is copied, typed and saved exactly.
    QCOMPARE(m_model->outputClipboardFormats(),
             (QList<std::pair<QString, QByteArray>>{{QStringLiteral("text/plain"), "{\"a\":1}"}}));
    QCOMPARE(m_model->outputTypedText(), QStringLiteral("{\"a\":1}"));
    QCOMPARE(m_model->outputSaveData(), QByteArray("{\"a\":1}"));

    // Prose: rich and plain on the clipboard, plain when typed, plain with a final line break when saved.
    m_model->load(write(QStringLiteral("notes.txt"), "one two"));
    answerNextRun(QStringLiteral("**Bold** answer"));
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("summarize"))));
    QStringList formats;
    for (const auto &[format, bytes] : m_model->outputClipboardFormats())
        formats << format;
    QCOMPARE(formats, (QStringList{"text/html", "text/rtf", "text/plain"}));
    QCOMPARE(m_model->outputTypedText(), QStringLiteral("Bold answer"));
    QCOMPARE(m_model->outputSaveName(), QStringLiteral("notes (Summarize).txt"));
    const QString saved = m_dir.filePath(QStringLiteral("saved.txt"));
    QVERIFY(m_model->saveOutput(saved));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Bold answer\n"));

    // The word count has no name of its own; a failed write says so and keeps the result.
    runTask(m_model->perform(*FileActions::find(Kind::Text, QStringLiteral("stats"))));
    QCOMPARE(m_model->outputSaveName(), QStringLiteral("Scrivlo result.txt"));
    QVERIFY(!m_model->saveOutput(m_dir.filePath(QStringLiteral("no/such/folder/x.txt"))));
    QCOMPARE(m_model->error(), QStringLiteral("Couldn't save the file."));
    QVERIFY(m_model->output());
}

void TestFileModel::imagesFromMemory()
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    m_model->load(picture, QStringLiteral("Pasted image.png"));
    const FileItem &item = *m_model->item();
    QCOMPARE(item.kind, Kind::Image);
    QVERIFY(item.path.isEmpty());
    QCOMPARE(item.byteSize, FileIntake::pngData(picture).size());
    QVERIFY(item.byteSize > 0);
    QCOMPARE(::ids(m_model->actions()).first(), QStringLiteral("ocr"));

    // An image result is copied as PNG, never typed, saved as PNG.
    m_model->load(ball(), QStringLiteral("Screenshot.png"));
    runTask(m_model->perform(*FileActions::find(Kind::Image, QStringLiteral("removeBG"))), std::chrono::minutes(2));
    QVERIFY2(m_model->output(), qPrintable(m_model->error().value_or(QString())));
    QCOMPARE(m_model->outputClipboardFormats().first().first, QStringLiteral("image/png"));
    QVERIFY(!m_model->outputTypedText());
    QCOMPARE(m_model->outputSaveName(), QStringLiteral("Screenshot (no background).png"));
    QVERIFY(!QImage::fromData(m_model->outputSaveData(), "PNG").isNull());
    // A picture with no subject says so.
    m_model->load(textImage(QStringLiteral("x")), QStringLiteral("Screenshot.png"));
    runTask(m_model->perform(*FileActions::find(Kind::Image, QStringLiteral("removeBG"))), std::chrono::minutes(2));
    QCOMPARE(m_model->error(), QStringLiteral("Couldn't find a clear subject to cut out."));
    QCOMPARE(FileIntake::decodeImage(hugeClaimPng()).isNull(), true);
}

QTEST_MAIN(TestFileModel)
#include "tst_filemodel.moc"
