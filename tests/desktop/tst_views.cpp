#include "agentprocess.h"
#include "gtkeditor.h"
#include "loopbackserver.h"
#include "platform/linux/linuxplatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// The sidebar's views in the real agent: a signed-out user creates an account in the sign-in view by
// typing into it (and the keyboard goes back to the editor afterwards), a prompt runs on a selection in a
// GTK editor with the sidebar open, and the result card's Copy offers HTML, RTF and plain text.
class TestViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void signUpInTheSidebarThenCopyAResult();

private:
    static QString run(const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), args);
        process.waitForFinished(10000);
        return QString::fromLatin1(process.readAllStandardOutput());
    }
    // The sidebar panel's frame on the screen: the visible Scrivlo window 340 pixels wide.
    static QRect sidebarFrame();

    QTemporaryDir m_dir;
    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    QProcess m_editor;
    std::unique_ptr<LinuxPlatform> m_platform;
};

QRect TestViews::sidebarFrame()
{
    QRect frame;
    (void)QTest::qWaitFor(
        [&] {
            const QString ids = run({"search", "--onlyvisible", "--name", "^Scrivlo$"});
            for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts)) {
                const QString geometry = run({"getwindowgeometry", id});
                const auto position = QRegularExpression(QStringLiteral(R"(Position: (\d+),(\d+))")).match(geometry);
                const auto size = QRegularExpression(QStringLiteral(R"(Geometry: (\d+)x(\d+))")).match(geometry);
                if (position.hasMatch() && size.hasMatch() && size.captured(1) == u"340")
                    frame = QRect(position.captured(1).toInt(), position.captured(2).toInt(), 340,
                                  size.captured(2).toInt());
            }
            return frame.isValid();
        },
        10000);
    return frame;
}

void TestViews::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the X server, accessibility bus and Secret Service of scripts/test's session");
    m_model.on("POST", "/v1/chat/completions",
               ScriptedReply::json(200,
                                   QJsonObject{{"choices",
                                                QJsonArray{QJsonObject{{"message",
                                                                        QJsonObject{{"content",
                                                                                     "**The cat** sat on "
                                                                                     "the *mat*.\n- one"}}}}}},
                                               {"usage", QJsonObject{{"total_tokens", 5}}}}));
    m_platform = std::make_unique<LinuxPlatform>();
    QVERIFY(startGtkEditor(m_editor, m_dir.filePath("notes.txt"), "teh cat sat", m_platform->windows()));
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"), false);
    QVERIFY(m_agent->isRunning());
}

void TestViews::cleanupTestCase()
{
    m_agent.reset();
    m_editor.kill();
    m_editor.waitForFinished();
}

void TestViews::signUpInTheSidebarThenCopyAResult()
{
    // A first start shows the sidebar; signed out, it holds the sign-in view in sign-up mode.
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["sidebarVisible"].toBool(), 10000);
    QVERIFY(!AgentProcess::status()["signedIn"].toBool());
    QVERIFY(sidebarFrame().isValid());
    QTest::qWait(500); // the slide ends

    // A click into the Name field, found where the accessibility bus says it lies.
    QString extents;
    QVERIFY(m_agent->drive({QStringLiteral("extents:Name")}, &extents));
    const QStringList box = extents.split(u' ');
    QCOMPARE(box.size(), 4);
    run({"mousemove", QString::number(box[0].toInt() + box[2].toInt() / 2),
         QString::number(box[1].toInt() + box[3].toInt() / 2), "click", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(m_platform->windows().activeWindow()
                                 && m_platform->windows().activeWindow()->pid != m_editor.processId(),
                             5000); // the panel took the keyboard for typing
    run({"type", "--delay", "15", "Grace"});
    run({"key", "Tab"});
    run({"type", "--delay", "15", "grace@example.org"});
    run({"key", "Tab"});
    run({"type", "--delay", "15", "secret-2"});
    // Any program on the accessibility bus reads the password field as a password field holding its mask.
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(A11Y_DRIVER), QString::number(m_agent->pid()), QStringLiteral("secret")});
    QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(reader.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()),
             QStringLiteral("password text\t") + QString(8, QChar(0x25CF)));
    run({"key", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["signedIn"].toBool(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(AgentProcess::status()["prompts"].toInt(), 10, 15000); // the default prompts
    // The keyboard is the editor's again.
    QTRY_VERIFY_WITH_TIMEOUT(m_platform->windows().activeWindow()
                                 && m_platform->windows().activeWindow()->pid == m_editor.processId(),
                             5000);

    run({"key", "--clearmodifiers", "ctrl+a"});
    run({"key", "--clearmodifiers", "ctrl+alt+1"});
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::status()["outcome"].toObject()["replaced"].toBool(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(AgentProcess::idle(), 10000);
    QTest::qWait(800); // the clipboard is put back after the paste

    // The result card's Copy button, found on the accessibility bus.
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(A11Y_DRIVER), QString::number(m_agent->pid()), QStringLiteral("click:Copy")});
    QVERIFY(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(driver.exitCode(), 0);
    QStringList formats;
    QString plain;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            formats = data ? data->formats() : QStringList();
            plain = data ? data->text() : QString();
            return formats.contains(u"text/rtf");
        },
        10000));
    QVERIFY2(formats.contains(u"text/html"), qPrintable(formats.join(u' ')));
    QVERIFY(formats.contains(u"text/plain"));
    QCOMPARE(plain, QStringLiteral("The cat sat on the mat.\n• one"));
}

QTEST_MAIN(TestViews)
#include "tst_views.moc"
