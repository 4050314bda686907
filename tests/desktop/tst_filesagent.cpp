#include "agentprocess.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

// A window showing one line of large text, to be captured and read.
class Poster : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area(QPoint(0, 0), size());
        painter.fillRect(area, Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Hello Scrivlo"));
    }
};

void run(const QStringList &xdotool)
{
    QProcess::execute(QStringLiteral("xdotool"), xdotool);
}

QJsonObject file()
{
    return AgentProcess::status()[QStringLiteral("file")].toObject();
}

} // namespace

// The sidebar's drop box in the real agent, driven as a user would: a region of the screen captured with the
// own picker (xdotool drags the rubber band) and its text recognised, typed into a real GTK editor; an image
// pasted from the clipboard and its background removed.
class TestFilesAgent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void captureRecogniseAndInsert();
    void pasteAnImageAndCutItOut();
    void badFilesGiveMessages_data();
    void badFilesGiveMessages();

private:
    [[nodiscard]] bool drive(const QStringList &steps) const;

    LoopbackServer m_model;
    QTemporaryDir m_dir;
    std::unique_ptr<LinuxPlatform> m_platform;
    QProcess m_editor;
    std::unique_ptr<AgentProcess> m_agent;
};

bool TestFilesAgent::drive(const QStringList &steps) const
{
    return m_agent->drive(steps);
}

void TestFilesAgent::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "", m_platform->windows()));
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
}

void TestFilesAgent::cleanupTestCase()
{
    m_agent.reset();
    m_editor.kill();
    m_editor.waitForFinished();
}

void TestFilesAgent::captureRecogniseAndInsert()
{
    // Above everything, and never the active window: the editor stays the application the user works in.
    Poster poster;
    poster.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    poster.setGeometry(100, 200, 700, 160);
    poster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&poster));
    QTest::qWait(300);
    QTRY_VERIFY(m_platform->windows().activeWindow()
                && m_platform->windows().activeWindow()->pid == m_editor.processId());
    QCOMPARE(m_agent->cli({QStringLiteral("--show")}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["sidebarVisible"].toBool(), 10000);
    QVERIFY(drive({QStringLiteral("click:Screenshot")}));
    // The sidebar leaves, the picker shows the frozen screen; the rubber band goes round the poster.
    QTRY_VERIFY_WITH_TIMEOUT(!AgentProcess::status()["sidebarVisible"].toBool(), 5000);
    QTest::qWait(800);
    run({"mousemove", "110", "210"});
    QTest::qWait(100);
    run({"mousedown", "1"});
    QTest::qWait(100);
    run({"mousemove", "450", "300"});
    QTest::qWait(100);
    run({"mousemove", "790", "350"});
    QTest::qWait(100);
    run({"mouseup", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(file()["name"].toString(), QStringLiteral("Screenshot.png"), 10000);
    QCOMPARE(file()["kind"].toString(), QStringLiteral("Image"));
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["sidebarVisible"].toBool(), 5000); // back after the capture
    poster.hide();

    QVERIFY(drive({QStringLiteral("click:Image to text")}));
    QTRY_COMPARE_WITH_TIMEOUT(file()["outputTitle"].toString(), QStringLiteral("Image to text"), 60000);
    QVERIFY2(file()["output"].toString().contains(QStringLiteral("Hello Scrivlo")),
             qPrintable(file()["output"].toString()));

    // "Insert" types it into the editor the user came from, and the user's clipboard is as before.
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
    QVERIFY(drive({QStringLiteral("click:Insert")}));
    QTRY_VERIFY_WITH_TIMEOUT(m_platform->windows().activeWindow()
                                 && m_platform->windows().activeWindow()->pid == m_editor.processId(),
                             5000);
    run({"key", "--clearmodifiers", "ctrl+s"});
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile saved(m_dir.filePath("notes.txt"));
            return saved.open(QIODevice::ReadOnly) && saved.readAll().contains("Hello Scrivlo");
        }(),
        10000);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"), 5000);
}

void TestFilesAgent::pasteAnImageAndCutItOut()
{
    QImage ball(120, 120, QImage::Format_RGB32);
    ball.fill(Qt::white);
    {
        QPainter painter(&ball);
        painter.setBrush(Qt::darkBlue);
        painter.drawEllipse(35, 35, 50, 50);
    }
    QGuiApplication::clipboard()->setImage(ball); // this process serves it while the agent reads
    QCOMPARE(m_agent->cli({QStringLiteral("--show")}), 0);
    QVERIFY(drive({QStringLiteral("click:Remove file")}) || !file().contains("name"));
    QTRY_VERIFY_WITH_TIMEOUT(!file().contains("name"), 5000);
    QVERIFY(drive({QStringLiteral("click:Paste")}));
    QTRY_COMPARE_WITH_TIMEOUT(file()["name"].toString(), QStringLiteral("Pasted image.png"), 10000);
    QVERIFY(drive({QStringLiteral("click:Remove background")}));
    QTRY_VERIFY_WITH_TIMEOUT(file()["outputIsImage"].toBool(), 60000);
    QCOMPARE(file()["outputTitle"].toString(), QStringLiteral("Remove background"));
    QVERIFY(file()["error"].toString().isEmpty());
}

void TestFilesAgent::badFilesGiveMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action"); // pressed after loading, when not empty
    QTest::addColumn<QString>("error");
    QByteArray random(25 * 1024 * 1024, '\0');
    QRandomGenerator generator(11);
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    QByteArray claim = QByteArray::fromBase64( // a PNG header claiming 100,000 × 100,000 pixels
        "iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAIAAAAnMJyfAAAAC0lEQVR4nGNgQAUAABAAATm9j2UAAAAASUVORK5CYII=");
    QTest::newRow("25 MB of random bytes named .json") << "random.json" << random << "File"
                                                       << ""
                                                       << "";
    QTest::newRow("a PNG that claims 100,000 × 100,000") << "huge.png" << claim << "File"
                                                         << ""
                                                         << "";
    QTest::newRow("a damaged PDF") << "damaged.pdf" << QByteArray("%PDF-1.4\n1 0 obj <<") << "PDF"
                                   << "Extract text"
                                   << "Couldn't open that PDF.";
}

void TestFilesAgent::badFilesGiveMessages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, error);
    QFile bad(m_dir.filePath(name));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write(bytes) == bytes.size());
    bad.close();
    QCOMPARE(m_agent->cli({QStringLiteral("--show")}), 0);
    if (file().contains("name"))
        QVERIFY(drive({QStringLiteral("click:Remove file")}));
    // Chosen in the file dialog, as a user would.
    QVERIFY(drive({QStringLiteral("click:Choose…")}));
    run({"search", "--sync", "--onlyvisible", "--name", "^Open$", "windowactivate", "--sync"});
    run({"type", "--delay", "10", bad.fileName()});
    run({"key", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(file()["name"].toString(), name, 10000);
    QCOMPARE(file()["kind"].toString(), kind);
    if (kind == u"File")
        QVERIFY(drive({QStringLiteral("see:Scrivlo can't read this kind of file yet. Try an image, PDF, text, CSV or "
                                      "JSON file.")}));
    if (!action.isEmpty()) {
        QVERIFY(drive({QStringLiteral("click:") + action}));
        QTRY_COMPARE_WITH_TIMEOUT(file()["error"].toString(), error, 30000);
    }
    QVERIFY(m_agent->isRunning());
    QVERIFY(AgentProcess::status()["launched"].toBool());
}

QTEST_MAIN(TestFilesAgent)
#include "tst_filesagent.moc"
