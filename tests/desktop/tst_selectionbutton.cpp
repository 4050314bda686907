#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "core/promptrunner.h"
#include "desktop/appmodel.h"
#include "desktop/clickcounter.h"
#include "desktop/presenter.h"
#include "desktop/promptlistmodel.h"
#include "desktop/selectionbutton.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"
#include "taskrunner.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

const AppHandle kEditor{11, 1001, "L3afpad", "notes.txt"};
const AppHandle kTerminal{12, 1002, "xterm", "bash"};

class EchoRunner : public PromptRunner
{
public:
    QStringList texts;
    QCoro::Task<RunResult> run(QString, QString text) override
    {
        texts.append(text);
        co_return RunResult{QStringLiteral("Better."), 10, 60};
    }
};

class RecordingPresenter : public Presenter
{
public:
    QStringList sidebarSources;
    [[nodiscard]] bool sidebarVisible() const override { return false; }
    void showSidebar(const QString &source) override { sidebarSources.append(source); }
    void showHud(const HudMessage &) override { }
};

class RecordedEvents : public EventLog
{
public:
    QList<std::pair<QString, QVariantMap>> events;
    void log(const QString &name, const QVariantMap &params) override { events.append({name, params}); }
};

} // namespace

// The selection button's rules on fakes of the desktop: what counts as a selection, how long a selection
// may be, where the button and its menu go, what is read (accessibility, else a fresh PRIMARY of the active
// application) and what hides it; the menu's rows and what they start.
class TestSelectionButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void maySelect_data();
    void maySelect();
    void clickCounts_data();
    void clickCounts();
    void acceptsLength_data();
    void acceptsLength();
    void frame_data();
    void frame();
    void decides_data();
    void decides();
    void pressWithinTheDelayCancelsTheCheck();
    void keysScrollsAndClicksElsewhereHide();
    void menuListsSixPromptsAndRunsOne();
    void allPromptsOpensTheSidebar();

private:
    // A left press and release as the desktop reports them; `clicks` presses in quick succession.
    void select(QPoint from, QPoint to, int clicks = 1);
    void cachePrompts(int count);

    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Firestore> m_database;
    std::unique_ptr<PromptStore> m_prompts;
    FakePlatform m_fake;
    FakeInputWatch m_watch;
    std::unique_ptr<TextBridge> m_bridge;
    EchoRunner m_runner;
    RecordingPresenter m_presenter;
    RecordedEvents m_events;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<PromptListModel> m_list;
    std::unique_ptr<QWindow> m_panel;
    std::unique_ptr<SelectionButton> m_button;
    quint32 m_time = 1000;
};

void TestSelectionButton::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_secrets.items.clear();
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir->filePath("Scrivlo.conf"));
    m_settings->setRestoreClipboard(false);
    m_state = std::make_unique<AppState>(m_dir->filePath("Scrivlo.conf"));
    m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
    m_database = std::make_unique<Firestore>(*m_auth);
    m_prompts = std::make_unique<PromptStore>(*m_auth, *m_database);
    m_fake.windows.active = kEditor;
    m_fake.accessibility = FakeAccessibility();
    m_fake.accessibility.byPid[kEditor.pid].selectedText = QStringLiteral("two words");
    m_fake.primary = FakePrimary();
    m_fake.screens.rects = {QRect(0, 0, 1920, 1080)};
    m_fake.screens.available = {QRect(0, 0, 1920, 1050)};
    m_bridge = std::make_unique<TextBridge>(m_fake.parts(), *m_settings);
    m_runner = EchoRunner();
    m_presenter = RecordingPresenter();
    m_events = RecordedEvents();
    m_model = std::make_unique<AppModel>(
        AppModel::Parts{*m_settings, *m_auth, *m_prompts, m_runner, *m_bridge, m_events, m_presenter});
    m_list = std::make_unique<PromptListModel>(*m_prompts, *m_model);
    m_panel = std::make_unique<QWindow>();
    m_button = std::make_unique<SelectionButton>(SelectionButton::Parts{*m_settings, *m_auth, *m_bridge, m_fake.windows,
                                                                        m_fake.primary, m_fake.screens, *m_prompts,
                                                                        *m_list, *m_model, m_presenter},
                                                 m_panel.get());
    new QAbstractItemModelTester(m_button->menu(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 m_button.get());
    QVERIFY(m_button->start(m_watch));

    // Signed in, as after an earlier session.
    m_secrets.items.insert(QStringLiteral("auth.refreshToken"), QStringLiteral("refresh"));
    m_state->setAuthUser(AuthUser{"u1", "ada@example.com", "Ada"}.toJson());
    runTask(m_auth->restore());
    m_auth->setTokenForTesting(QStringLiteral("token"), QDateTime::currentDateTimeUtc().addSecs(3600));
    cachePrompts(8);
}

void TestSelectionButton::cleanup()
{
    m_button.reset();
    m_panel.reset();
    m_list.reset();
    m_model.reset();
    QFile::remove(PromptStore::cachePath(QStringLiteral("u1")));
}

void TestSelectionButton::cachePrompts(int count)
{
    QJsonArray cached;
    for (int i = 0; i < count; ++i) {
        Prompt prompt;
        prompt.id = QStringLiteral("p%1").arg(i);
        prompt.title = QStringLiteral("Prompt %1").arg(i + 1);
        prompt.instruction = QStringLiteral("Do %1.").arg(i + 1);
        prompt.icon = QStringLiteral("sparkles");
        prompt.order = i;
        cached.append(prompt.toJson());
    }
    QFile file(PromptStore::cachePath(QStringLiteral("u1")));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(cached).toJson());
    file.close();
    m_prompts->loadCache();
    QCOMPARE(m_prompts->prompts().size(), count);
}

void TestSelectionButton::select(QPoint from, QPoint to, int clicks)
{
    for (int i = 0; i < clicks; ++i) {
        m_watch.press(from, m_time += 80);
        m_watch.release(to, m_time += 40);
    }
    m_time += 5000; // the next selection is no multiple click
}

void TestSelectionButton::maySelect_data()
{
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("selects");
    QTest::newRow("single click") << QPoint(0, 0) << 1 << false;
    QTest::newRow("drag of exactly 6") << QPoint(6, 0) << 1 << false;
    QTest::newRow("drag of 7") << QPoint(0, -7) << 1 << true;
    QTest::newRow("diagonal of 5.7") << QPoint(4, 4) << 1 << false;
    QTest::newRow("diagonal of 7.1") << QPoint(5, 5) << 1 << true;
    QTest::newRow("double click") << QPoint(0, 0) << 2 << true;
    QTest::newRow("triple click") << QPoint(1, 0) << 3 << true;
}

void TestSelectionButton::maySelect()
{
    QFETCH(QPoint, moved);
    QFETCH(int, clicks);
    QFETCH(bool, selects);
    QCOMPARE(SelectionButton::maySelect(QPoint(500, 300), QPoint(500, 300) + moved, clicks), selects);
}

void TestSelectionButton::clickCounts_data()
{
    // Presses as (x, y, time); the double-click interval is 400 ms and the distance 5 pixels.
    QTest::addColumn<QList<QList<int>>>("presses");
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("three quick presses") << QList<QList<int>>{{10, 10, 1000}, {10, 10, 1200}, {11, 9, 1500}}
                                         << QList<int>{1, 2, 3};
    QTest::newRow("too slow") << QList<QList<int>>{{10, 10, 1000}, {10, 10, 1401}} << QList<int>{1, 1};
    QTest::newRow("too far") << QList<QList<int>>{{10, 10, 1000}, {16, 10, 1100}} << QList<int>{1, 1};
    QTest::newRow("over the clock's wrap")
        << QList<QList<int>>{{10, 10, -100}, {10, 10, 100}} << QList<int>{1, 2}; // 0xffffff9c, then 100
    QTest::newRow("a fourth starts again after a pause")
        << QList<QList<int>>{{10, 10, 1000}, {10, 10, 1100}, {10, 10, 2000}} << QList<int>{1, 2, 1};
}

void TestSelectionButton::clickCounts()
{
    QFETCH(QList<QList<int>>, presses);
    QFETCH(QList<int>, counts);
    ClickCounter counter(400, 5);
    QList<int> seen;
    for (const QList<int> &press : presses)
        seen.append(counter.press(QPoint(press[0], press[1]), quint32(press[2])));
    QCOMPARE(seen, counts);
}

void TestSelectionButton::acceptsLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one character") << "a" << false;
    QTest::newRow("two characters") << "ab" << true;
    QTest::newRow("one character in white space") << "  a\n\t" << false;
    QTest::newRow("12,000") << QString(12000, u'x') << true;
    QTest::newRow("12,000 in white space") << u"\n  "_qs + QString(12000, u'x') + u"  \n"_qs << true;
    QTest::newRow("12,001") << QString(12001, u'x') << false;
    QTest::newRow("one accented letter in two code points") << u"e\u0301"_qs << false;
    QTest::newRow("one emoji") << u"\U0001F600"_qs << false;
    QTest::newRow("two emoji") << u"\U0001F600\U0001F600"_qs << true;
    QString emoji;
    for (int i = 0; i < 12000; ++i)
        emoji += u"\U0001F600"_qs;
    QTest::newRow("12,000 emoji in 24,000 units") << emoji << true;
    QTest::newRow("12,001 emoji") << emoji + u"\U0001F600"_qs << false;
}

void TestSelectionButton::acceptsLength()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(SelectionButton::acceptsLength(text), accepted);
}

void TestSelectionButton::frame_data()
{
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QRect>("frame");
    const QRect screen(0, 0, 1920, 1050);
    const QSize button = SelectionButton::buttonSize;
    const QSize menu = SelectionButton::menuSize;
    QTest::newRow("right of and below") << QPoint(100, 100) << button << screen << QRect(110, 110, 30, 30);
    QTest::newRow("6 from the right edge") << QPoint(1874, 100) << button << screen << QRect(1884, 110, 30, 30);
    QTest::newRow("right edge: left") << QPoint(1875, 100) << button << screen << QRect(1835, 110, 30, 30);
    QTest::newRow("6 from the bottom") << QPoint(100, 1004) << button << screen << QRect(110, 1014, 30, 30);
    QTest::newRow("bottom edge: above") << QPoint(100, 1005) << button << screen << QRect(110, 961, 30, 30);
    QTest::newRow("corner") << QPoint(1900, 1040) << button << screen << QRect(1860, 996, 30, 30);
    QTest::newRow("second screen, right edge")
        << QPoint(3170, 500) << button << QRect(1920, 0, 1280, 1024) << QRect(3130, 510, 30, 30);
    QTest::newRow("menu") << QPoint(100, 100) << menu << screen << QRect(110, 110, 230, 264);
    QTest::newRow("menu near the corner") << QPoint(1700, 800) << menu << screen << QRect(1460, 522, 230, 264);
}

void TestSelectionButton::frame()
{
    QFETCH(QPoint, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, visible);
    QFETCH(QRect, frame);
    QCOMPARE(SelectionButton::frame(anchor, size, visible), frame);
}

void TestSelectionButton::decides_data()
{
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<std::optional<QString>>("accessible"); // nothing: the application gives no text
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("primary"); // empty: PRIMARY untouched
    QTest::addColumn<bool>("primaryBeforePress");
    QTest::addColumn<qint64>("primaryOwner");
    QTest::addColumn<bool>("shown");
    const std::optional<QString> none;
    const QPoint drag(40, 0);
    const qint64 editor = kEditor.pid;
    QTest::newRow("drag over words") << drag << 1 << std::optional<QString>("two words") << false << "" << false
                                     << editor << true;
    QTest::newRow("drag of 6") << QPoint(6, 0) << 1 << std::optional<QString>("two words") << false << "" << false
                               << editor << false;
    QTest::newRow("drag of 7") << QPoint(7, 0) << 1 << std::optional<QString>("two words") << false << "" << false
                               << editor << true;
    QTest::newRow("single click") << QPoint() << 1 << std::optional<QString>("two words") << false << "" << false
                                  << editor << false;
    QTest::newRow("double click") << QPoint() << 2 << std::optional<QString>("word") << false << "" << false << editor
                                  << true;
    QTest::newRow("one character") << drag << 1 << std::optional<QString>(" a ") << false << "" << false << editor
                                   << false;
    QTest::newRow("12,001 characters") << drag << 1 << std::optional<QString>(QString(12001, u'x')) << false << ""
                                       << false << editor << false;
    QTest::newRow("password field") << drag << 1 << std::optional<QString>("hunter22") << true << "" << false << editor
                                    << false;
    QTest::newRow("password field, PRIMARY fresh")
        << drag << 1 << none << true << "hunter22" << false << editor << false;
    QTest::newRow("no accessible text, PRIMARY fresh")
        << drag << 1 << none << false << "ls -l" << false << editor << true;
    QTest::newRow("empty accessible selection, PRIMARY fresh")
        << drag << 1 << std::optional<QString>("") << false << "ls -l" << false << editor << true;
    QTest::newRow("no accessible text, PRIMARY taken before the press")
        << drag << 1 << none << false << "ls -l" << true << editor << false;
    QTest::newRow("no accessible text, PRIMARY fresh from another application")
        << drag << 1 << none << false << "ls -l" << false << kTerminal.pid << false;
    QTest::newRow("no accessible text, PRIMARY of one character")
        << drag << 1 << none << false << "l" << false << editor << false;
    QTest::newRow("nothing at all") << drag << 1 << none << false << "" << false << editor << false;
}

void TestSelectionButton::decides()
{
    QFETCH(QPoint, moved);
    QFETCH(int, clicks);
    QFETCH(std::optional<QString>, accessible);
    QFETCH(bool, secure);
    QFETCH(QString, primary);
    QFETCH(bool, primaryBeforePress);
    QFETCH(qint64, primaryOwner);
    QFETCH(bool, shown);
    FocusedText &focused = m_fake.accessibility.byPid[kEditor.pid];
    focused.selectedText = accessible;
    focused.secure = secure;
    if (!primary.isEmpty() && primaryBeforePress)
        m_fake.primary.take(primaryOwner, primary);
    QSignalSpy decided(m_button.get(), &SelectionButton::decided);
    const QPoint down(400, 300);
    for (int i = 0; i < clicks; ++i) {
        m_watch.press(down, m_time += 80);
        if (!primary.isEmpty() && !primaryBeforePress && i == clicks - 1)
            m_fake.primary.take(primaryOwner, primary); // as the application does while the mouse moves
        m_watch.release(down + moved, m_time += 40);
    }
    QTRY_COMPARE(decided.count(), clicks); // the first click of a double click is a plain click
    QCOMPARE(decided.last().first().toBool(), shown);
    QCOMPARE(m_button->isShown(), shown);
    if (shown) // beside the pointer at the release
        QCOMPARE(m_panel->geometry(), QRect(down + moved + QPoint(10, 10), SelectionButton::buttonSize));
    QCOMPARE(m_fake.clipboard.counter, quint64(0)); // nothing copied for the check
}

void TestSelectionButton::pressWithinTheDelayCancelsTheCheck()
{
    QSignalSpy decided(m_button.get(), &SelectionButton::decided);
    m_watch.press(QPoint(100, 100), m_time += 100);
    m_watch.release(QPoint(200, 100), m_time += 100);
    QTest::qWait(100);
    m_watch.press(QPoint(700, 100), m_time += 100); // within 0.18 s
    QTest::qWait(int(SelectionButton::checkDelay.count()) + 150);
    QCOMPARE(decided.count(), 0);
    QVERIFY(!m_button->isShown());

    // Refusals at the release, each silent.
    for (const auto &refuse : std::initializer_list<std::function<void(bool)>>{
             [this](bool on) { m_settings->setShowSelectionButton(on); },
             [this](bool on) { m_fake.accessibility.trusted = on; },
             [this](bool on) {
                 m_fake.windows.active
                     = on ? kEditor : AppHandle{13, QCoreApplication::applicationPid(), "scrivlo", "Scrivlo"};
             },
         }) {
        refuse(false);
        select(QPoint(100, 100), QPoint(200, 100));
        QTRY_COMPARE(decided.count(), 1);
        QCOMPARE(decided.takeLast().first().toBool(), false);
        refuse(true);
    }
    runTask(m_auth->signOut());
    select(QPoint(100, 100), QPoint(200, 100));
    QTRY_COMPARE(decided.count(), 1);
    QCOMPARE(decided.takeLast().first().toBool(), false);
}

void TestSelectionButton::keysScrollsAndClicksElsewhereHide()
{
    QSignalSpy decided(m_button.get(), &SelectionButton::decided);
    const auto showIt = [&] {
        decided.clear();
        select(QPoint(100, 100), QPoint(300, 100));
        QTRY_COMPARE(decided.count(), 1);
        QVERIFY(m_button->isShown());
    };
    showIt();
    m_watch.other(); // a key, the wheel or another button
    QVERIFY(!m_button->isShown());

    showIt();
    m_button->expand();
    QCOMPARE(m_panel->geometry(), QRect(310, 110, 230, 264));
    // A press on the bubble is the bubble's own: it stays.
    m_watch.press(m_panel->geometry().center(), m_time += 100);
    m_watch.release(m_panel->geometry().center(), m_time += 50);
    QVERIFY(m_button->isShown() && m_button->expanded());
    m_watch.press(QPoint(900, 900), m_time += 1000); // elsewhere
    QVERIFY(!m_button->isShown() && !m_button->expanded());

    showIt();
    m_button->pointerExited();
    m_button->pointerEntered(); // the hide is called off while the pointer is on it
    m_button->hide();
    QVERIFY(!m_button->isShown());
}

void TestSelectionButton::menuListsSixPromptsAndRunsOne()
{
    QAbstractItemModel *menu = m_button->menu();
    QCOMPARE(menu->rowCount(), SelectionButton::menuRows);
    const int titleRole = menu->roleNames().key("title");
    const int idRole = menu->roleNames().key("promptId");
    QCOMPARE(menu->index(0, 0).data(titleRole).toString(), QStringLiteral("Prompt 1"));
    QCOMPARE(menu->index(5, 0).data(titleRole).toString(), QStringLiteral("Prompt 6"));
    cachePrompts(3);
    QCOMPARE(menu->rowCount(), 3);
    cachePrompts(8);
    QCOMPARE(menu->rowCount(), 6);

    QSignalSpy decided(m_button.get(), &SelectionButton::decided);
    select(QPoint(100, 100), QPoint(300, 100));
    QTRY_COMPARE(decided.count(), 1);
    m_button->expand();
    m_button->runPrompt(menu->index(1, 0).data(idRole).toString());
    QVERIFY(!m_button->isShown());
    QTRY_VERIFY(m_model->outcome().has_value());
    QCOMPARE(m_runner.texts, QStringList{"two words"});
    const auto run = std::find_if(m_events.events.begin(), m_events.events.end(),
                                  [](const auto &event) { return event.first == u"prompt_run"; });
    QVERIFY(run != m_events.events.end());
    QCOMPARE(run->second.value("source").toString(), QStringLiteral("selection_button"));
    QCOMPARE(m_fake.input.chords.last().key, Qt::Key_V); // pasted back, as a hot-key run does
}

void TestSelectionButton::allPromptsOpensTheSidebar()
{
    QCOMPARE(SelectionButton::allPromptsLabel(), QStringLiteral("All prompts…"));
    QCOMPARE(SelectionButton::buttonLabel(), QStringLiteral("Scrivlo: run a prompt on the selected text"));
    QSignalSpy decided(m_button.get(), &SelectionButton::decided);
    select(QPoint(100, 100), QPoint(300, 100));
    QTRY_COMPARE(decided.count(), 1);
    m_button->expand();
    m_button->openSidebar();
    QVERIFY(!m_button->isShown());
    QCOMPARE(m_presenter.sidebarSources, QStringList{"selection_button"});
}

QTEST_MAIN(TestSelectionButton)
#include "tst_selectionbutton.moc"
