#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/eventlog.h"
#include "core/promptrunner.h"
#include "desktop/appmodel.h"
#include "desktop/presenter.h"
#include "desktop/promptfiltermodel.h"
#include "desktop/promptlistmodel.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"
#include "taskrunner.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

// A model that answers when told to, so that a run can be held in the middle.
class HeldRunner : public PromptRunner
{
public:
    QCoro::Task<RunResult> run(QString, QString) override
    {
        co_await qCoro(&release, &QTimer::timeout);
        co_return RunResult{QStringLiteral("Done."), 1, 1};
    }
    QTimer release;
};

class NoPresenter : public Presenter
{
public:
    [[nodiscard]] bool sidebarVisible() const override { return true; }
    void showSidebar(const QString &) override { }
    void showHud(const HudMessage &) override { }
};

class NoEvents : public EventLog
{
public:
    void log(const QString &, const QVariantMap &) override { }
};

} // namespace

// The prompt list as the views bind to it: its rows and roles, the running row, and the sidebar's search.
class TestPromptListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void rowsAndRoles();
    void runningRowFollowsTheRun();
    void search_data();
    void search();
    void signOutEmptiesTheList();

private:
    QTemporaryDir m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<Firestore> m_database;
    std::unique_ptr<PromptStore> m_prompts;
    FakePlatform m_fake;
    std::unique_ptr<TextBridge> m_bridge;
    HeldRunner m_runner;
    NoPresenter m_presenter;
    NoEvents m_events;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<PromptListModel> m_list;
};

void TestPromptListModel::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_settings = std::make_unique<AppSettings>(m_secrets, m_dir.filePath("Scrivlo.conf"));
    m_auth = std::make_unique<AuthService>(*m_settings, m_secrets);
    m_database = std::make_unique<Firestore>(*m_auth);
    m_prompts = std::make_unique<PromptStore>(*m_auth, *m_database);
    const AppHandle editor{11, 1001, "L3afpad", "notes.txt"}; // where the user works, with a selection
    m_fake.windows.active = editor;
    m_fake.accessibility.byPid[editor.pid].selectedText = QStringLiteral("some text");
    m_bridge = std::make_unique<TextBridge>(m_fake.parts(), *m_settings);
    m_model = std::make_unique<AppModel>(
        AppModel::Parts{*m_settings, *m_auth, *m_prompts, m_runner, *m_bridge, m_events, m_presenter});
    m_list = std::make_unique<PromptListModel>(*m_prompts, *m_model);
    new QAbstractItemModelTester(m_list.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_list.get());

    // A signed-in account with twelve cached prompts; the second is the user's own.
    m_secrets.items.insert(QStringLiteral("auth.refreshToken"), QStringLiteral("refresh"));
    m_settings->setValue(QStringLiteral("auth.user"), AuthUser{"u1", "ada@example.com", "Ada"}.toJson());
    runTask(m_auth->restore());
    QJsonArray cached;
    for (int i = 0; i < 12; ++i) {
        Prompt prompt;
        prompt.id = QStringLiteral("p%1").arg(i);
        prompt.title = i == 3 ? QStringLiteral("Shorten") : QStringLiteral("Prompt %1").arg(i + 1);
        prompt.instruction = i == 5 ? QStringLiteral("Make it friendlier.") : QStringLiteral("Do %1.").arg(i + 1);
        prompt.icon = QStringLiteral("sparkles");
        prompt.order = i;
        if (i != 1)
            prompt.templateKey = QStringLiteral("key%1").arg(i);
        cached.append(prompt.toJson());
    }
    QFile file(PromptStore::cachePath(QStringLiteral("u1")));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(cached).toJson());
    file.close();
    QSignalSpy reset(m_list.get(), &QAbstractItemModel::modelReset);
    m_prompts->loadCache();
    QCOMPARE(reset.size(), 1);
}

void TestPromptListModel::cleanupTestCase()
{
    QFile::remove(PromptStore::cachePath(QStringLiteral("u1")));
}

void TestPromptListModel::rowsAndRoles()
{
    QCOMPARE(m_list->rowCount(), 12);
    const QHash<int, QByteArray> names = m_list->roleNames();
    const auto value = [&](int row, const char *role) { return m_list->index(row).data(names.key(role)); };
    QCOMPARE(value(0, "promptId").toString(), QStringLiteral("p0"));
    QCOMPARE(value(0, "title").toString(), QStringLiteral("Prompt 1"));
    QCOMPARE(value(0, "instruction").toString(), QStringLiteral("Do 1."));
    QCOMPARE(value(0, "icon").toString(), QStringLiteral("sparkles"));
    QCOMPARE(value(0, "templateKey").toString(), QStringLiteral("key0"));
    QCOMPARE(value(1, "templateKey").toString(), QString()); // the user's own
    QCOMPARE(value(0, "running").toBool(), false);
    // The hot keys of the first nine; none from the tenth on.
    QCOMPARE(value(0, "hotKeyLabel").toString(), QStringLiteral("Ctrl+Alt+1"));
    QCOMPARE(value(8, "hotKeyLabel").toString(), QStringLiteral("Ctrl+Alt+9"));
    QCOMPARE(value(9, "hotKeyLabel").toString(), QString());
    QCOMPARE(value(11, "hotKeyLabel").toString(), QString());
    QVERIFY(!m_list->index(12).data(names.key("title")).isValid());
}

void TestPromptListModel::runningRowFollowsTheRun()
{
    const int running = m_list->roleNames().key("running");
    QSignalSpy changed(m_list.get(), &QAbstractItemModel::dataChanged);
    m_runner.release.setSingleShot(true);
    m_runner.release.setInterval(0);

    m_model->runFromSidebar(QStringLiteral("p2"));
    QTRY_VERIFY(m_model->runningId());
    QVERIFY(m_list->index(2).data(running).toBool());
    QVERIFY(!m_list->index(1).data(running).toBool());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);

    m_runner.release.start();
    QTRY_VERIFY(!m_model->runningId());
    QVERIFY(!m_list->index(2).data(running).toBool());
    QCOMPARE(changed.size(), 2);
}

void TestPromptListModel::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("empty shows all") << "" << QStringList{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9",
                                                          "p10", "p11"};
    QTest::newRow("only spaces shows all") << "  \n " << QStringList{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7",
                                                                     "p8", "p9", "p10", "p11"};
    QTest::newRow("title, any case, trimmed") << " SHORT " << QStringList{"p3"};
    QTest::newRow("instruction too") << "make" << QStringList{"p5"};
    QTest::newRow("order kept") << "prompt 1" << QStringList{"p0", "p9", "p10", "p11"};
    QTest::newRow("nothing") << "zebra" << QStringList{};
}

void TestPromptListModel::search()
{
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    PromptFilterModel filter;
    filter.setSourceModel(m_list.get());
    filter.setSearch(search);
    QStringList shown;
    const int idRole = m_list->roleNames().key("promptId");
    for (int row = 0; row < filter.rowCount(); ++row)
        shown.append(filter.index(row, 0).data(idRole).toString());
    QCOMPARE(shown, ids);
    // The hot-key label is the prompt's place in the whole list, not in the filtered one.
    if (search == u" SHORT ")
        QCOMPARE(filter.index(0, 0).data(m_list->roleNames().key("hotKeyLabel")).toString(),
                 QStringLiteral("Ctrl+Alt+4"));
}

void TestPromptListModel::signOutEmptiesTheList()
{
    runTask(m_auth->signOut());
    m_prompts->clear();
    QCOMPARE(m_list->rowCount(), 0);
}

QTEST_MAIN(TestPromptListModel)
#include "tst_promptlistmodel.moc"
