#include "agentprocess.h"
#include "loopbackserver.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace TestSupport;

// The settings window of the real agent, driven as a user would: opened from the tray menu, its controls
// found on the accessibility bus by their names, clicked and typed into.
using namespace TestDesktop;

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void openFromTheTrayMenu();
    void generalSwitchesTakeEffect();
    void ownKeyProviderFromThePane();
    void phonePaneQrCodeReadsBack();
    void tabsFollowTheAgent();

private:
    // Runs the accessibility driver's steps against the agent; true when all were done.
    // Runs the accessibility driver's steps against the agent; true when all were done. `output` gets what
    // the steps printed.
    [[nodiscard]] bool drive(const QStringList &steps, QString *output = nullptr) const;

    LoopbackServer m_model;
    std::unique_ptr<AgentProcess> m_agent;
    QProcess m_tray;
};

bool TestSettingsWindow::drive(const QStringList &steps, QString *output) const
{
    return m_agent->drive(steps, output);
}

void TestSettingsWindow::initTestCase()
{
    if (QStandardPaths::findExecutable("trayer").isEmpty() || QStandardPaths::findExecutable("zbarimg").isEmpty())
        QSKIP("trayer and zbarimg are needed (scripts/setup test)");
    m_model.on(
        "POST", "/v1/chat/completions",
        ScriptedReply::json(
            200, QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", "OK"}}}}}}}));
    m_tray.start("trayer",
                 {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24", "--SetDockType",
                  "true", "--SetPartialStrut", "true"});
    QVERIFY(m_tray.waitForStarted());
    QTRY_VERIFY(!trayPanel().isEmpty());
    m_agent = std::make_unique<AgentProcess>(m_model.url("/v1"));
    QVERIFY(m_agent->isRunning());
    QTRY_VERIFY(AgentProcess::status()["trayIcon"].toBool());
}

void TestSettingsWindow::cleanupTestCase()
{
    m_agent.reset();
    m_tray.terminate();
    if (!m_tray.waitForFinished(5000))
        m_tray.kill();
}

void TestSettingsWindow::openFromTheTrayMenu()
{
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--window", trayPanel(), "12", "12", "click", "3"}), 0);
    QTest::qWait(300);
    // Show Sidebar, Take the Tour…, New Prompt…, Stats…, Settings…
    for (const char *key : {"Down", "Down", "Down", "Down", "Down", "Return"})
        keys(QString::fromLatin1(key));
    QTRY_VERIFY(AgentProcess::status()["settingsOpen"].toBool());
    QCOMPARE(AgentProcess::status()["settingsTab"].toString(), QStringLiteral("general"));
    QVERIFY(drive({"see:General", "see:AI Model", "see:Stats", "see:Phone", "see:Account",
                   "see:Tab on the right edge of the screen"}));
}

void TestSettingsWindow::generalSwitchesTakeEffect()
{
    QCOMPARE(m_agent->output({"settings", "restoreClipboard"}), QStringLiteral("true"));
    QVERIFY(drive({"checked:Restore my clipboard after replacing=1", "click:Restore my clipboard after replacing",
                   "checked:Restore my clipboard after replacing=0"}));
    QTRY_COMPARE(m_agent->output({"settings", "restoreClipboard"}), QStringLiteral("false"));

    // With the tray icon off only the edge tab is left: the pane says so and keeps it.
    QVERIFY(drive({"click:Icon in the system tray", "see:Keep at least one on so you can always find Scrivlo."}));
    QTRY_COMPARE(m_agent->output({"settings", "showMenuBarIcon"}), QStringLiteral("false"));
    QVERIFY(drive({"click:Tab on the right edge of the screen", "checked:Tab on the right edge of the screen=1",
                   "click:Icon in the system tray", "checked:Icon in the system tray=1"}));
    QCOMPARE(m_agent->output({"settings", "showEdgeTab"}), QStringLiteral("true"));

    const QString entry = m_agent->home() + "/config/autostart/app.scrivlo.Scrivlo.desktop";
    QVERIFY(!QFile::exists(entry));
    QVERIFY(drive({"click:Open Scrivlo at login", "checked:Open Scrivlo at login=1"}));
    QTRY_VERIFY(QFile::exists(entry));
    QVERIFY(drive({"click:Open Scrivlo at login", "checked:Open Scrivlo at login=0"}));
    QTRY_VERIFY(!QFile::exists(entry));
}

void TestSettingsWindow::ownKeyProviderFromThePane()
{
    const QString key = QStringLiteral("sk-settings-test-4711");
    QVERIFY(drive({"click:AI Model", "see:Runs left today"}));
    QCOMPARE(AgentProcess::status()["settingsTab"].toString(), QStringLiteral("ai"));
    QVERIFY(drive({"click:Use", "click:Other (OpenAI-compatible)", "see:Base URL",
                   "type:Base URL=" + m_model.url("/v1").toString(), "type:Model=local-model", "type:API key=" + key,
                   "click:Save", "see:Saved in your system keyring", "click:Test connection", "see:Working"}));
    QCOMPARE(m_agent->output({"provider"}), QStringLiteral("custom"));
    QCOMPARE(m_agent->output({"model", "custom"}), QStringLiteral("local-model"));
    const QList<RecordedRequest> sent = m_model.requests("/v1/chat/completions");
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last().header("Authorization"), "Bearer " + key.toUtf8());

    // The key is in the Secret Service (the command line finds it there) and nowhere on disk.
    QCOMPARE(m_agent->cli({"key", "test", "custom"}), 0);
    QDirIterator files(m_agent->home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(key.toUtf8()), qPrintable(file.fileName()));
    }
}

void TestSettingsWindow::phonePaneQrCodeReadsBack()
{
    QVERIFY(drive({"click:Phone", "see:No phone connected yet", "top:QR code of the setup page"}));
    QString where;
    QVERIFY(drive({"extents:QR code of the setup page"}, &where));
    const QStringList box = where.split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(box.size(), 4);
    const QRect code(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    QCOMPARE(code.size(), QSize(132, 132)); // 120 of code in 6 of white on each side
    QTest::qWait(300);
    // As a phone's camera sees it: the code and what surrounds it, on a white card.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QImage card(code.size() + QSize(80, 80), QImage::Format_RGB32);
    card.fill(Qt::white);
    QPainter painter(&card);
    painter.drawImage(QPoint(40, 40), screen.copy(code));
    painter.end();
    QTemporaryDir dir;
    const QString shot = dir.filePath("code.png");
    QVERIFY(card.scaled(card.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(shot));
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", shot});
    QVERIFY(zbar.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), m_agent->serverUrl() + "/iphone");
}

void TestSettingsWindow::tabsFollowTheAgent()
{
    QVERIFY(drive({"click:Stats", "see:Last 30 days"}));
    QCOMPARE(AgentProcess::status()["settingsTab"].toString(), QStringLiteral("stats"));
    QVERIFY(drive({"click:Account", "see:Send password reset email", "see:ada@example.org"}));
    QCOMPARE(AgentProcess::status()["settingsTab"].toString(), QStringLiteral("account"));
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
