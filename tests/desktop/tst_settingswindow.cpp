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
    void fixedSizeAndClosedLikeADialog();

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
    // The menu shows only the keys that work where it is opened, outside Scrivlo: the global hot key.
    const QJsonArray menu = AgentProcess::status()["trayMenu"].toArray();
    QCOMPARE(menu.size(), 7);
    for (const QJsonValue &item : menu) {
        const QString title = item["title"].toString();
        QCOMPARE(item["keys"].toString(), title == u"Show Sidebar" ? QStringLiteral("Ctrl+Alt+Space") : QString());
    }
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
                   "type:Base URL=" + m_model.url("/v1").toString(), "type:Model=local-model", "type:API key=" + key}));
    // The key field reads as a password field holding its mask, to any program on the accessibility bus.
    QString field;
    QVERIFY(drive({"field:API key"}, &field));
    QCOMPARE(field, QStringLiteral("password text\t") + QString(key.size(), QChar(0x25CF)));
    QVERIFY(drive({"click:Save", "see:Saved in your system keyring", "click:Test connection", "see:Working"}));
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

namespace {

// The window of the agent titled `title` that shows, as the window manager knows it.
QString windowNamed(const QString &title)
{
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    search.waitForFinished();
    return QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0);
}

// What the window manager lets the user do with the window (_NET_WM_ALLOWED_ACTIONS).
QString allowedActions(const QString &window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    xprop.waitForFinished();
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

bool activeIs(const QString &window)
{
    QProcess active;
    active.start("xdotool", {"getactivewindow"});
    active.waitForFinished();
    return QString::fromLatin1(active.readAllStandardOutput()).trimmed() == window;
}

} // namespace

void TestSettingsWindow::fixedSizeAndClosedLikeADialog()
{
    // The settings and editor windows have the size their content gives them: nothing to maximize.
    QVERIFY(AgentProcess::status()["settingsOpen"].toBool());
    const QString settings = windowNamed(QStringLiteral("Scrivlo Settings"));
    QVERIFY(!settings.isEmpty());
    QString actions = allowedActions(settings);
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE") && !actions.contains("MAXIMIZE"), qPrintable(actions));

    // Escape and Ctrl+W close it, as they close a dialog.
    QTRY_VERIFY(activeIs(settings));
    keys("Escape");
    QTRY_VERIFY(!AgentProcess::status()["settingsOpen"].toBool());
    QCOMPARE(m_agent->cli({"--settings=general"}), 0);
    QTRY_VERIFY(AgentProcess::status()["settingsOpen"].toBool());
    const QString reopened = windowNamed(QStringLiteral("Scrivlo Settings"));
    QTRY_VERIFY(activeIs(reopened));
    keys("ctrl+w");
    QTRY_VERIFY(!AgentProcess::status()["settingsOpen"].toBool());

    // The prompt editor, from the tray menu's New Prompt…
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--window", trayPanel(), "12", "12", "click", "3"}), 0);
    QTest::qWait(300);
    for (const char *key : {"Down", "Down", "Down", "Return"})
        keys(QString::fromLatin1(key));
    QTRY_VERIFY(AgentProcess::status()["editorOpen"].toBool());
    QString editor;
    QTRY_VERIFY(!(editor = windowNamed(QStringLiteral("New Prompt"))).isEmpty());
    actions = allowedActions(editor);
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE") && !actions.contains("MAXIMIZE"), qPrintable(actions));
    QTRY_VERIFY(activeIs(editor));
    keys("Escape");
    QTRY_VERIFY(!AgentProcess::status()["editorOpen"].toBool());
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
