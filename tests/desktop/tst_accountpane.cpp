#include "cloud/accountmanager.h"
#include "cloud/authservice.h"
#include "cloud/cloudusage.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "core/usageservice.h"
#include "desktop/accountsettingscontroller.h"
#include "fakes.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

class RecordedEvents : public EventLog
{
public:
    QList<std::pair<QString, QVariantMap>> events;
    void log(const QString &name, const QVariantMap &params) override { events.append({name, params}); }
};

// One computer's account objects and the pane over them.
struct Device
{
    explicit Device(const QString &folder)
        : settings(secrets, folder + QStringLiteral("/Scrivlo.conf"))
        , state(folder + QStringLiteral("/Scrivlo.conf"))
        , auth(state, secrets)
        , database(auth)
        , cloudUsage(auth, database)
        , prompts(auth, database)
        , accounts({auth, prompts, usage, events, settings})
        , pane({auth, accounts, events})
    {
        auth.setDatabase(&database);
        usage.setBackend(&cloudUsage);
    }

    MemorySecretStore secrets;
    AppSettings settings;
    AppState state;
    AuthService auth;
    Firestore database;
    CloudUsage cloudUsage;
    UsageService usage;
    PromptStore prompts;
    RecordedEvents events;
    AccountManager accounts;
    AccountSettingsController pane;
};

} // namespace

// The Account pane against the project's own scrivlo-server.
class TestAccountPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void saveOnlyAChangedName_data();
    void saveOnlyAChangedName();
    void nameChangeAndResetMail();
    void failuresSayWhy();
    void deletionAsksFirst();

private:
    std::unique_ptr<Device> signedUp();
    std::unique_ptr<ScrivloServer> m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    int m_accounts = 0;
};

void TestAccountPane::initTestCase()
{
    m_server
        = std::make_unique<ScrivloServer>(QStringList{QStringLiteral("--signups-per-hour"), QStringLiteral("1000")});
    QVERIFY(m_server->isRunning());
}

void TestAccountPane::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
    m_server->exportEnvironment();
}

std::unique_ptr<Device> TestAccountPane::signedUp()
{
    auto d = std::make_unique<Device>(m_home->path());
    runTask(d->auth.signUp(QStringLiteral("Ann Lee"), QStringLiteral("user%1@example.org").arg(++m_accounts),
                           QStringLiteral("secret-1")));
    d->pane.load();
    return d;
}

void TestAccountPane::saveOnlyAChangedName_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("unchanged") << "Ann Lee" << false;
    QTest::newRow("only extra spaces") << "  Ann Lee \n" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " \t " << false;
    QTest::newRow("changed") << "Ann Lee-Park" << true;
}

void TestAccountPane::saveOnlyAChangedName()
{
    QFETCH(QString, draft);
    QFETCH(bool, canSave);
    auto d = signedUp();
    QCOMPARE(d->pane.nameDraft(), QStringLiteral("Ann Lee"));
    d->pane.setNameDraft(draft);
    QCOMPARE(d->pane.canSave(), canSave);
    d->pane.saveName(); // refused unless allowed
    QTRY_COMPARE(d->pane.busy(), false);
    QCOMPARE(d->auth.name(), canSave ? draft : QStringLiteral("Ann Lee"));
}

void TestAccountPane::nameChangeAndResetMail()
{
    auto d = signedUp();
    d->pane.setNameDraft(QStringLiteral("  Ann Park  "));
    QSignalSpy busy(&d->pane, &AccountSettingsController::busyChanged);
    runTask(d->pane.saveNameNow());
    QCOMPARE(busy.size(), 2); // on, then off
    QCOMPARE(d->auth.name(), QStringLiteral("Ann Park"));
    QCOMPARE(d->auth.initials(), QStringLiteral("AP"));
    QCOMPARE(d->pane.message(), QStringLiteral("Name updated."));
    QVERIFY(!d->pane.canSave()); // the draft, trimmed, is the name now

    runTask(d->pane.sendPasswordResetNow());
    QCOMPARE(d->pane.message(), "Password reset link sent to " + d->auth.email() + ".");

    d->pane.load();
    QCOMPARE(d->pane.message(), QString());
    QCOMPARE(d->pane.nameDraft(), QStringLiteral("Ann Park"));
}

void TestAccountPane::failuresSayWhy()
{
    auto d = signedUp();
    // No server at that address: the connection's words, the name and the typed text stay.
    qputenv("SCRIVLO_BACKEND", "http://127.0.0.1:1");
    d->auth.expireToken();
    d->pane.setNameDraft(QStringLiteral("Someone Else"));
    runTask(d->pane.saveNameNow());
    QCOMPARE(d->pane.message(), QStringLiteral("Can't connect. Check your internet connection and try again."));
    QCOMPARE(d->auth.name(), QStringLiteral("Ann Lee"));
    QCOMPARE(d->pane.nameDraft(), QStringLiteral("Someone Else"));

    runTask(d->pane.deleteAccountNow());
    QCOMPARE(d->pane.message(), QStringLiteral("Can't connect. Check your internet connection and try again."));
    QVERIFY(d->auth.isSignedIn()); // the account and everything local stay
    QVERIFY(!d->pane.busy());
    for (const auto &event : d->events.events)
        QVERIFY(event.first != u"logout");
}

void TestAccountPane::deletionAsksFirst()
{
    auto d = signedUp();
    const QString email = d->auth.email();
    QCOMPARE(d->pane.deleteWarning(),
             "This permanently deletes " + email
                 + ", all your prompts, your stats and your iPhone Shortcut key. It can't be "
                   "undone.");
    d->pane.setConfirmDelete(true);
    d->pane.setConfirmDelete(false); // "Cancel": nothing is sent
    QVERIFY(d->auth.isSignedIn());

    d->pane.setConfirmDelete(true);
    QSignalSpy busy(&d->pane, &AccountSettingsController::busyChanged);
    d->pane.deleteAccount();
    QVERIFY(!d->pane.confirmDelete());
    QTRY_VERIFY_WITH_TIMEOUT(!d->auth.isSignedIn() && !d->pane.busy(), 20000);
    QStringList logouts;
    for (const auto &event : d->events.events) {
        if (event.first == u"logout")
            logouts << event.second.value(QStringLiteral("reason")).toString();
    }
    QCOMPARE(logouts, (QStringList{QString(), QStringLiteral("account_deleted")}));

    // The account is gone from the server too.
    Device other(m_home->path());
    QCOMPARE(errorText(other.auth.signIn(email, QStringLiteral("secret-1"))).isEmpty(), false);
}

QTEST_MAIN(TestAccountPane)
#include "tst_accountpane.moc"
