#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "core/promptrunner.h"
#include "desktop/dropboxcontroller.h"
#include "desktop/fileactionlistmodel.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"
#include "files/fileintake.h"
#include "files/filemodel.h"
#include "files/filetools.h"
#include "platform/filedialogs.h"
#include "platform/screenshotpicker.h"
#include "taskrunner.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

const AppHandle kEditor{11, 1001, "L3afpad", "notes.txt"};

class NoTools : public FileTools
{
public:
    QCoro::Task<QString> recognizeText(QImage) override { co_return QStringLiteral("Recognised."); }
    QCoro::Task<QImage> removeBackground(QImage image) override { co_return image; }
    QCoro::Task<QString> pdfText(QString) override { co_return QStringLiteral("PDF text."); }
    void cancel() override { }
};

class NoModel : public PromptRunner
{
public:
    QCoro::Task<RunResult> run(QString, QString) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(50)); // a model takes its time
        co_return RunResult{QStringLiteral("**Done.**"), 1, 1};
    }
};

class NoEvents : public EventLog
{
public:
    void log(const QString &, const QVariantMap &) override { }
};

class FakeDialogs : public FileDialogs
{
public:
    std::optional<QString> answer;
    QString suggested;
    bool pngOnly = false;
    // Copies: QCoro 0.8 moves from an lvalue given to co_return.
    QCoro::Task<std::optional<QString>> openFile() override { co_return std::optional<QString>(answer); }
    QCoro::Task<std::optional<QString>> saveFile(QString name, bool png) override
    {
        suggested = name;
        pngOnly = png;
        co_return std::optional<QString>(answer);
    }
};

class FakePicker : public ScreenshotPicker
{
public:
    Capture capture;
    QStringList *steps = nullptr;
    QCoro::Task<Capture> pick() override
    {
        steps->append(QStringLiteral("pick"));
        co_return capture;
    }
};

QImage picture()
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    return image;
}

} // namespace

// The drop box's controller on recording fakes: the ways a file comes in (screenshot with the sidebar out of
// the picture, file dialog, paste, drops), the action buttons' model, and the result card's copy, insert and
// save.
class TestDropBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void screenshot_data();
    void screenshot();
    void waysIn();
    void actionButtons();
    void resultCard();

private:
    QString write(const QString &name, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Firestore> m_database;
    std::unique_ptr<PromptStore> m_prompts;
    FakePlatform m_fake;
    std::unique_ptr<TextBridge> m_bridge;
    NoTools m_tools;
    NoModel m_ai;
    NoEvents m_events;
    FakeDialogs m_dialogs;
    FakePicker m_picker;
    QStringList m_steps;
    std::unique_ptr<FileModel> m_files;
    std::unique_ptr<DropBoxController> m_box;
};

void TestDropBox::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir->filePath("Scrivlo.conf"));
    m_settings->setRestoreClipboard(false);
    m_state = std::make_unique<AppState>(m_dir->filePath("Scrivlo.conf"));
    m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
    m_database = std::make_unique<Firestore>(*m_auth);
    m_prompts = std::make_unique<PromptStore>(*m_auth, *m_database);
    m_fake.windows.active = kEditor;
    m_fake.clipboard.content = {};
    m_bridge = std::make_unique<TextBridge>(m_fake.parts(), *m_settings);
    m_dialogs = FakeDialogs();
    m_steps.clear();
    m_picker.steps = &m_steps;
    m_files = std::make_unique<FileModel>(FileModel::Parts{*m_settings, m_ai, m_events, m_tools});
    m_box = std::make_unique<DropBoxController>(
        DropBoxController::Parts{*m_files, *m_prompts, m_fake.clipboard, *m_bridge, m_dialogs, m_picker,
                                 [this] { m_steps.append(QStringLiteral("hide")); },
                                 [this](const QString &source) { m_steps.append(QStringLiteral("show ") + source); }});
}

void TestDropBox::cleanup()
{
    m_box.reset();
    m_files.reset();
    m_bridge.reset();
}

QString TestDropBox::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
}

void TestDropBox::screenshot_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("fileName"); // after the capture
    QTest::addColumn<QString>("error");
    QTest::newRow("taken") << true << true << "Screenshot.png"
                           << "";
    QTest::newRow("cancelled: nothing changes") << true << false << "notes.txt"
                                                << "";
    QTest::newRow("no way to capture") << false << false << "notes.txt"
                                       << "Couldn't start the screenshot tool.";
}

void TestDropBox::screenshot()
{
    QFETCH(bool, started);
    QFETCH(bool, taken);
    QFETCH(QString, fileName);
    QFETCH(QString, error);
    m_files->load(write(QStringLiteral("notes.txt"), "a"));
    m_picker.capture = {started, taken ? picture() : QImage()};
    QElapsedTimer clock;
    clock.start();
    runTask(m_box->screenshot());
    // The sidebar leaves the picture a quarter second before the capture, and comes back after it.
    QVERIFY(clock.elapsed() >= DropBoxController::screenshotDelayMilliseconds - 10);
    QCOMPARE(m_steps, (QStringList{"hide", "pick", "show screenshot"}));
    QCOMPARE(m_box->fileName(), fileName);
    QCOMPARE(m_box->error(), error);
    if (taken) {
        QVERIFY(m_box->fileHasImage());
        QCOMPARE(
            m_box->fileDetail(),
            QStringLiteral("Image · ")
                + QLocale().formattedDataSize(FileIntake::pngData(picture()).size(), 1, QLocale::DataSizeSIFormat));
    }
}

void TestDropBox::waysIn()
{
    // The file dialog: a chosen file loads, a cancelled one changes nothing.
    m_dialogs.answer = write(QStringLiteral("data.json"), "{}");
    runTask(m_box->choose());
    QCOMPARE(m_box->fileName(), QStringLiteral("data.json"));
    m_dialogs.answer.reset();
    runTask(m_box->choose());
    QCOMPARE(m_box->fileName(), QStringLiteral("data.json"));

    // Paste is offered only while the clipboard holds an image.
    QSignalSpy pasteOffer(m_box.get(), &DropBoxController::canPasteChanged);
    m_fake.clipboard.put(QStringLiteral("just text"));
    m_box->refreshPaste();
    QVERIFY(!m_box->canPaste());
    m_fake.clipboard.content = {{{QStringLiteral("image/png"), FileIntake::pngData(picture())}}};
    ++m_fake.clipboard.counter;
    m_box->refreshPaste();
    QVERIFY(m_box->canPaste());
    QCOMPARE(pasteOffer.count(), 1);
    m_box->paste();
    QCOMPARE(m_box->fileName(), QStringLiteral("Pasted image.png"));

    // Drops: the first local file of many; image data; anything else is refused or changes nothing.
    const QList<QUrl> three{QUrl::fromLocalFile(write(QStringLiteral("a.csv"), "x,y")),
                            QUrl::fromLocalFile(write(QStringLiteral("b.txt"), "b")),
                            QUrl::fromLocalFile(write(QStringLiteral("c.txt"), "c"))};
    QVERIFY(m_box->handleDrop(three));
    QCOMPARE(m_box->fileName(), QStringLiteral("a.csv"));
    QVERIFY(!m_box->handleDrop({QUrl(QStringLiteral("https://example.org/x.png"))}));
    QVERIFY(!m_box->handleDrop({}));
    QVERIFY(m_box->handleDrop({}, "not an image"));
    QCOMPARE(m_box->fileName(), QStringLiteral("a.csv"));
    QVERIFY(m_box->handleDrop({}, FileIntake::pngData(picture())));
    QCOMPARE(m_box->fileName(), QStringLiteral("Image.png"));
    m_box->removeFile();
    QVERIFY(!m_box->hasFile());
}

void TestDropBox::actionButtons()
{
    FileActionListModel *actions = m_box->actions();
    new QAbstractItemModelTester(actions, QAbstractItemModelTester::FailureReportingMode::QtTest, actions);
    QCOMPARE(actions->rowCount(), 0);
    m_files->load(write(QStringLiteral("notes.txt"), "b\na"));
    QCOMPARE(actions->rowCount(), 6);
    const auto value = [actions](int row, int role) { return actions->data(actions->index(row), role); };
    QCOMPARE(value(0, FileActionListModel::ActionIdRole).toString(), QStringLiteral("summarize"));
    QCOMPARE(value(0, FileActionListModel::HelpRole).toString(), QStringLiteral("Uses Scrivlo AI"));
    QCOMPARE(value(4, FileActionListModel::TitleRole).toString(), QStringLiteral("Sort lines A–Z"));
    QCOMPARE(value(4, FileActionListModel::HelpRole).toString(),
             QStringLiteral("Runs on your computer. Free and private."));
    QVERIFY(value(4, FileActionListModel::EnabledRole).toBool());
    QVERIFY(m_box->readable());

    // While one runs, it shows so, and no button can start another.
    auto running = m_files->perform(m_files->actions().first());
    QVERIFY(value(0, FileActionListModel::RunningRole).toBool());
    QVERIFY(!value(1, FileActionListModel::RunningRole).toBool());
    QVERIFY(!value(4, FileActionListModel::EnabledRole).toBool());
    QVERIFY(m_box->busy());
    runTask(std::move(running));
    QVERIFY(value(4, FileActionListModel::EnabledRole).toBool());

    // A file of no known kind: no actions, no prompt menu, the "can't read" text.
    m_files->load(write(QStringLiteral("blob.bin"), QByteArray("a\0b", 3)));
    QCOMPARE(actions->rowCount(), 0);
    QVERIFY(!m_box->readable());
    QVERIFY(!m_box->offersPrompts());
}

void TestDropBox::resultCard()
{
    m_files->load(write(QStringLiteral("data.json"), "{ \"a\" : 1 }"));
    m_box->perform(QStringLiteral("jsonMinify"));
    QTRY_VERIFY(m_box->hasOutput());
    QCOMPARE(m_box->outputTitle(), QStringLiteral("Minify"));
    QVERIFY(!m_box->outputIsProse());
    QCOMPARE(m_box->outputText(), QStringLiteral("{\"a\":1}"));

    // Copy: exactly the data, "Copied" for 1.4 s.
    m_box->copy();
    QTRY_COMPARE(m_fake.clipboard.content.formats,
                 (QList<std::pair<QString, QByteArray>>{{QStringLiteral("text/plain"), "{\"a\":1}"}}));
    QCOMPARE(m_box->copyLabel(), QStringLiteral("Copied"));
    QTRY_COMPARE_WITH_TIMEOUT(m_box->copyLabel(), QStringLiteral("Copy"), 3000);

    // Insert: typed into the application the user came from.
    QVERIFY(runTask(m_box->insertOutput()));
    QCOMPARE(m_fake.clipboard.text(), QStringLiteral("{\"a\":1}"));

    // Save: the suggested name, written where the dialog says.
    m_dialogs.answer = m_dir->filePath(QStringLiteral("out.json"));
    runTask(m_box->saveOutput());
    QCOMPARE(m_dialogs.suggested, QStringLiteral("data.min.json"));
    QVERIFY(!m_dialogs.pngOnly);
    QFile saved(*m_dialogs.answer);
    QVERIFY2(saved.open(QIODevice::ReadOnly),
             qPrintable(m_box->error() + u' ' + *m_dialogs.answer + u' '
                        + QString::number(m_files->outputSaveData().size())));
    QCOMPARE(saved.readAll(), QByteArray("{\"a\":1}"));

    // An image result is copied as PNG, saved as PNG only, and never typed.
    m_files->load(picture(), QStringLiteral("Pasted image.png"));
    m_box->perform(QStringLiteral("removeBG"));
    QTRY_VERIFY(m_box->outputIsImage());
    QVERIFY(m_box->outputImage().toString().startsWith(u"image://files/output/"));
    QVERIFY(!runTask(m_box->insertOutput()));
    runTask(m_box->saveOutput());
    QCOMPARE(m_dialogs.suggested, QStringLiteral("Pasted image (no background).png"));
    QVERIFY(m_dialogs.pngOnly);
    m_box->closeOutput();
    QVERIFY(!m_box->hasOutput());
}

QTEST_MAIN(TestDropBox)
#include "tst_dropbox.moc"
