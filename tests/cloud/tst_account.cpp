#include "cloud/accountmanager.h"
#include "cloud/authservice.h"
#include "cloud/cloudusage.h"
#include "cloud/firestore.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/defaultprompts.h"
#include "core/eventlog.h"
#include "core/http.h"
#include "core/usageservice.h"
#include "fakes.h"
#include "loopbackserver.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace TestSupport;

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

class RecordedEvents : public EventLog
{
public:
    QStringList names;
    void log(const QString &name, const QVariantMap &) override { names.append(name); }
};

// One computer's worth of the app's account objects, against whatever the environment points at.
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
};

} // namespace

// The account, database, prompt and usage clients against the project's own scrivlo-server, plus a
// scripted secure-token service where a test needs answers the real server never gives.
class TestAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void signUpSeedsTheDefaultsOnce();
    void deletingEveryPromptStaysEmpty();
    void refreshIfStaleWaitsForItsAge();
    void saveAppendsAndMoveWritesTwoDocuments();
    void accountsNeverSeeEachOther();
    void ownKeyRunsReachTheAccount();
    void signInNameFallsBackToTheAddress();
    void signOutKeepsOnlyTheCache();
    void accountComingsAndGoings();
    void deleteAccountRefusals();
    void restoreNeedsTheRefreshToken();
    void identityErrorsReadAsSentences();
    void tokenLifetime_data();
    void tokenLifetime();
    void concurrentCallersShareOneRefresh();
    void refreshRefusals_data();
    void refreshRefusals();
    void aRefusedRefreshTakesUpAnotherCommandsSignIn();
    void aLockedKeyringIsNoSignOut();
    void tokenLifetimes();
    void valuesRoundTrip();
    void unsafePathsAreRefusedBeforeSending();
    void syncUnderFaultsKeepsPromptsAndAccount_data();
    void syncUnderFaultsKeepsPromptsAndAccount();
    void signInUnderFaultsKeepsNothing_data();
    void signInUnderFaultsKeepsNothing();
    void usageUnderFaultsNeverFailsTheRun_data();
    void usageUnderFaultsNeverFailsTheRun();

private:
    std::unique_ptr<ScrivloServer> m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    int m_accounts = 0;

    std::unique_ptr<Device> device();
    std::unique_ptr<Device> signedUp(const QString &name = QStringLiteral("Ann Lee"));
};

void TestAccount::initTestCase()
{
    // Many small tests each sign up an account of their own, all from one address.
    m_server
        = std::make_unique<ScrivloServer>(QStringList{QStringLiteral("--signups-per-hour"), QStringLiteral("1000")});
    QVERIFY(m_server->isRunning());
}

void TestAccount::init()
{
    m_server->exportEnvironment();
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
}

std::unique_ptr<Device> TestAccount::device()
{
    return std::make_unique<Device>(m_home->path());
}

std::unique_ptr<Device> TestAccount::signedUp(const QString &name)
{
    auto d = device();
    const QString email = QStringLiteral("user%1@example.org").arg(++m_accounts);
    runTask(d->auth.signUp(name, email, QStringLiteral("secret-1")));
    return d;
}

void TestAccount::signUpSeedsTheDefaultsOnce()
{
    auto d = signedUp();
    QVERIFY(d->auth.isSignedIn());
    QCOMPARE(d->auth.initials(), QStringLiteral("AL"));
    runTask(d->prompts.sync());
    QCOMPARE(d->prompts.errorMessage(), QString());
    const QList<Prompt> first = d->prompts.prompts();
    QCOMPARE(first.size(), 10);
    QCOMPARE(first[1].templateKey, QStringLiteral("grammar"));
    const auto profile = runTask(d->database.get(QStringLiteral("users/") + d->auth.user()->uid));
    QVERIFY(profile);
    QCOMPARE(profile->value("seeded"), QVariant(true));
    QCOMPARE(profile->value("platform"), QVariant(QStringLiteral("Linux")));
    QCOMPARE(profile->value("name"), QVariant(QStringLiteral("Ann Lee")));

    runTask(d->prompts.sync());
    QCOMPARE(d->prompts.prompts(), first); // the same documents: nothing seeded twice
    QCOMPARE(runTask(d->database.list(QStringLiteral("users/") + d->auth.user()->uid + "/prompts")).size(), 10);

    // The cache file holds the list for the next start.
    QVERIFY(QFile::exists(PromptStore::cachePath(d->auth.user()->uid)));
    auto again = device(); // the same computer, started again
    again->secrets.items = d->secrets.items;
    runTask(again->auth.restore());
    again->prompts.loadCache();
    QCOMPARE(again->prompts.prompts(), first);
}

void TestAccount::deletingEveryPromptStaysEmpty()
{
    auto d = signedUp();
    runTask(d->prompts.sync());
    const QList<Prompt> all = d->prompts.prompts();
    for (const Prompt &prompt : all)
        runTask(d->prompts.remove(prompt));
    QVERIFY(d->prompts.prompts().isEmpty());
    runTask(d->prompts.sync());
    QVERIFY(d->prompts.prompts().isEmpty());
    QCOMPARE(d->prompts.errorMessage(), QString());
}

void TestAccount::refreshIfStaleWaitsForItsAge()
{
    auto d = signedUp();
    QDateTime now = QDateTime::currentDateTimeUtc();
    d->prompts.setClock([&now] { return now; });
    runTask(d->prompts.refreshIfStale(60)); // never synced: runs
    QCOMPARE(d->prompts.prompts().size(), 10);
    const QList<Prompt> all = d->prompts.prompts();
    runTask(d->prompts.remove(all.first())); // the list changes only through a sync from here on

    const QString collection = QStringLiteral("users/") + d->auth.user()->uid + "/prompts";
    const QVariantMap extra = Prompt{"EXTRA-1", "Extra", "x", "star", 99, {}}.firestoreFields();
    runTask(d->database.set(collection + "/EXTRA-1", extra, false));
    now = now.addSecs(30);
    runTask(d->prompts.refreshIfStale(60));
    QCOMPARE(d->prompts.prompts().size(), 9); // 30 s after the last sync started: nothing
    now = now.addSecs(31);
    runTask(d->prompts.refreshIfStale(60));
    QCOMPARE(d->prompts.prompts().size(), 10);
    QCOMPARE(d->prompts.prompts().last().id, QStringLiteral("EXTRA-1"));
}

void TestAccount::saveAppendsAndMoveWritesTwoDocuments()
{
    auto d = signedUp();
    runTask(d->prompts.sync());
    // Leave five prompts whose stored orders have gaps: 5 to 9.
    const QList<Prompt> firstFive = d->prompts.prompts().mid(0, 5);
    for (const Prompt &prompt : firstFive)
        runTask(d->prompts.remove(prompt));

    Prompt fresh{Prompt::newId(), "Mine", "Do it.", "star", 0, {}};
    runTask(d->prompts.save(fresh));
    QCOMPARE(d->prompts.prompts().last().id, fresh.id);
    QCOMPARE(d->prompts.prompts().last().order, 10.0);
    Prompt edited = d->prompts.prompts().first();
    edited.title = QStringLiteral("Renamed");
    runTask(d->prompts.save(edited));
    QCOMPARE(d->prompts.prompts().first().title, QStringLiteral("Renamed")); // keeps its place
    runTask(d->prompts.remove(d->prompts.prompts().last()));

    const QList<Prompt> before = d->prompts.prompts();
    QCOMPARE(before.size(), 5);
    d->prompts.move(before.first(), -1); // nothing above the first
    d->prompts.move(before.last(), +1); // nothing below the last
    QCOMPARE(d->prompts.prompts(), before);

    d->prompts.move(before[2], -1);
    const QList<Prompt> after = d->prompts.prompts();
    QCOMPARE(after[1].id, before[2].id);
    QCOMPARE(after[2].id, before[1].id);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(after[i].order, double(i));

    // Only the two swapped documents were written; the others keep their stored order.
    const QString collection = QStringLiteral("users/") + d->auth.user()->uid + "/prompts";
    QMap<QString, double> stored;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 stored.clear();
                                 for (const auto &doc : runTask(d->database.list(collection)))
                                     stored.insert(doc.id, doc.fields.value("order").toDouble());
                                 return stored.value(before[2].id) == 1.0 && stored.value(before[1].id) == 2.0;
                             }()),
                             10000);
    QCOMPARE(stored.value(before[0].id), 5.0);
    QCOMPARE(stored.value(before[3].id), 8.0);
    QCOMPARE(stored.value(before[4].id), 9.0);
}

void TestAccount::accountsNeverSeeEachOther()
{
    auto ann = signedUp();
    auto bob = signedUp(QStringLiteral("Bob"));
    runTask(ann->prompts.sync());
    runTask(bob->prompts.sync());
    QSet<QString> annIds, bobIds;
    for (const Prompt &p : ann->prompts.prompts())
        annIds.insert(p.id);
    for (const Prompt &p : bob->prompts.prompts())
        bobIds.insert(p.id);
    QCOMPARE(annIds.size(), 10);
    QCOMPARE(bobIds.size(), 10);
    QVERIFY(!annIds.intersects(bobIds));

    const QString annProfile = QStringLiteral("users/") + ann->auth.user()->uid;
    QCOMPARE(errorText([&]() -> QCoro::Task<> { co_await bob->database.get(annProfile); }()),
             QStringLiteral("Couldn't sync with your account (permission denied). Please try again."));
}

void TestAccount::ownKeyRunsReachTheAccount()
{
    auto d = signedUp();
    d->usage.recordOwnKey(12, 30);
    runTask(d->usage.settle(std::chrono::seconds(10)));
    d->usage.recordOwnKey(8, 10);
    runTask(d->usage.settle(std::chrono::seconds(10)));
    QTRY_COMPARE(d->usage.pendingRecordings(), 0); // settle() stops once the counts are out: here, the answers too

    auto other = device(); // the same account started afresh, with nothing counted locally
    other->secrets.items = d->secrets.items;
    runTask(other->auth.restore());
    QVERIFY(other->auth.isSignedIn());
    runTask(other->usage.refresh());
    QVERIFY(other->usage.isLoaded());
    const QString today = UsageService::dayKey(QDateTime::currentDateTimeUtc());
    QCOMPARE(other->usage.ownKey().value(today), (DayStat{2, 20, 40}));
    QVERIFY(other->usage.scrivlo().isEmpty());
    QCOMPARE(other->usage.totals(7), (DayStat{2, 20, 40}));
}

void TestAccount::signInNameFallsBackToTheAddress()
{
    auto d = signedUp(QString());
    const QString email = d->auth.email();
    runTask(d->auth.signOut());
    runTask(d->auth.signIn(email, QStringLiteral("secret-1")));
    QCOMPARE(d->auth.name(), email.section(u'@', 0, 0));
    QCOMPARE(errorText(d->auth.signIn(email, QStringLiteral("wrong-one"))),
             QStringLiteral("Email or password is incorrect."));
}

void TestAccount::signOutKeepsOnlyTheCache()
{
    auto d = signedUp();
    runTask(d->prompts.sync());
    const QString uid = d->auth.user()->uid;
    QVERIFY(d->secrets.items.contains("auth.refreshToken"));
    runTask(d->auth.signOut());
    d->prompts.clear();
    QVERIFY(!d->auth.isSignedIn());
    QVERIFY(!d->secrets.items.contains("auth.refreshToken"));
    QVERIFY(d->state.authUser().isEmpty());
    QVERIFY(d->prompts.prompts().isEmpty());
    QVERIFY(QFile::exists(PromptStore::cachePath(uid)));
    QCOMPARE(errorText([&]() -> QCoro::Task<> { co_await d->auth.token(); }()),
             QStringLiteral("Please sign in again."));
    QCOMPARE(errorText(d->prompts.save(Prompt{})), QStringLiteral("Please sign in first."));
}

// Signing up, out, in and deleting through the account manager, as the sign-in view and the command line do.
void TestAccount::accountComingsAndGoings()
{
    auto d = device();
    d->settings.setTourDone(true);
    QSignalSpy forgotten(&d->accounts, &AccountManager::forgotten);
    const QString email = QStringLiteral("user%1@example.org").arg(++m_accounts);
    runTask(d->accounts.signUp(QStringLiteral("  Ann Lee \n"), QStringLiteral("  ") + email + QStringLiteral(" \t"),
                               QStringLiteral("secret-1")));
    QCOMPARE(d->auth.email(), email); // as typed into a form: trimmed
    QCOMPARE(d->auth.name(), QStringLiteral("Ann Lee"));
    QCOMPARE(d->prompts.prompts().size(), 10); // started: synced and seeded
    QVERIFY(d->usage.isLoaded());
    const QString uid = d->auth.user()->uid;

    runTask(d->accounts.signOut());
    QCOMPARE(forgotten.size(), 1);
    QVERIFY(!d->auth.isSignedIn());
    QVERIFY(d->prompts.prompts().isEmpty());
    QVERIFY(QFile::exists(PromptStore::cachePath(uid)));

    runTask(d->accounts.signIn(QStringLiteral(" ") + email + QStringLiteral("\n"), QStringLiteral("secret-1")));
    QCOMPARE(d->auth.user()->uid, uid);
    QCOMPARE(d->prompts.prompts().size(), 10);

    runTask(d->accounts.deleteAccount());
    QCOMPARE(forgotten.size(), 2);
    QVERIFY(!d->auth.isSignedIn());
    QVERIFY(!QFile::exists(PromptStore::cachePath(uid)));
    QVERIFY(!d->settings.tourDone()); // the next account sees the tour again
    QCOMPARE(d->events.names, (QStringList{"sign_up", "logout", "login", "logout"}));
    QVERIFY(!errorText(d->accounts.signIn(email, QStringLiteral("secret-1"))).isEmpty()); // gone on the server
}

// A refused deletion changes nothing here: the server is asked first.
void TestAccount::deleteAccountRefusals()
{
    auto d = signedUp();
    runTask(d->prompts.sync());
    const QString uid = d->auth.user()->uid;
    LoopbackServer hosted;
    qputenv("SCRIVLO_SERVER_URL", hosted.url().toEncoded());
    hosted.enqueue("POST", "/api/account/delete", ScriptedReply::json(403, QJsonObject{{"message", "Not allowed."}}));
    hosted.enqueue("POST", "/api/account/delete", ScriptedReply::text(500, {}));
    for (const QString &expected :
         {QStringLiteral("Not allowed."), QStringLiteral("Couldn't delete your account. Please try again.")}) {
        QCOMPARE(errorText(d->accounts.deleteAccount()), expected);
        QVERIFY(d->auth.isSignedIn());
        QVERIFY(QFile::exists(PromptStore::cachePath(uid)));
        QCOMPARE(d->prompts.prompts().size(), 10);
    }
    QVERIFY(hosted.requests().last().header("Authorization").value_or(QByteArray()).startsWith("Bearer "));
    qunsetenv("SCRIVLO_SERVER_URL");
}

void TestAccount::restoreNeedsTheRefreshToken()
{
    MemorySecretStore secrets;
    AppState state(m_home->filePath("other.conf"));
    state.setAuthUser(AuthUser{"U1", "a@b.co", "A"}.toJson());
    AuthService withoutToken(state, secrets);
    runTask(withoutToken.restore());
    QVERIFY(!withoutToken.isSignedIn());

    secrets.items.insert("auth.refreshToken", "r-1");
    AuthService withToken(state, secrets);
    runTask(withToken.restore());
    QCOMPARE(withToken.user(), (AuthUser{"U1", "a@b.co", "A"}));
}

void TestAccount::identityErrorsReadAsSentences()
{
    const QList<std::pair<const char *, const char *>> codes{
        {"EMAIL_EXISTS", "An account with this email already exists. Try signing in."},
        {"weak_password : Password should be at least 6 characters", "Use a password with at least 6 characters."},
        {"INVALID_LOGIN_CREDENTIALS", "Email or password is incorrect."},
        {"EMAIL_NOT_FOUND", "Email or password is incorrect."},
        {"MISSING_EMAIL", "That email address doesn't look right."},
        {"TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled",
         "Too many attempts. Please wait a few minutes and try again."},
        {"USER_DISABLED", "This account has been disabled."},
        {"CONFIGURATION_NOT_FOUND", "Sign-in isn't available yet. Please try again later."},
        {"", "Something went wrong. Please try again."},
    };
    for (const auto &[code, text] : codes)
        QCOMPARE(AuthService::friendly(QString::fromLatin1(code)), QString::fromUtf8(text));

    auto d = device();
    QCOMPARE(errorText(d->auth.signUp("X", "user1@example.org", "123")),
             QStringLiteral("Use a password with at least 6 characters."));
    runTask(d->auth.signUp("X", "dup@example.org", "secret-1"));
    QCOMPARE(errorText(d->auth.signUp("X", "dup@example.org", "secret-1")),
             QStringLiteral("An account with this email already exists. Try signing in."));
}

void TestAccount::tokenLifetime_data()
{
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<int>("refreshes");
    QTest::newRow("121 s left: reused") << 121 << 0;
    QTest::newRow("119 s left: refreshed") << 119 << 1;
    QTest::newRow("expired: refreshed") << -5 << 1;
}

void TestAccount::tokenLifetime()
{
    QFETCH(int, secondsLeft);
    QFETCH(int, refreshes);
    LoopbackServer tokens;
    tokens.on("POST", "/token",
              ScriptedReply::json(
                  200, QJsonObject{{"id_token", "fresh"}, {"refresh_token", "r-2"}, {"expires_in", "not a number"}}));
    qputenv("SCRIVLO_SECURETOKEN_URL", tokens.url("/token").toEncoded());
    auto d = device();
    d->secrets.items.insert("auth.refreshToken", "r/1+");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    d->auth.setClock([now] { return now; });
    d->auth.setTokenForTesting("cached", now.addSecs(secondsLeft));

    const QString token = runTask(d->auth.token());
    QCOMPARE(tokens.requests().size(), refreshes);
    QCOMPARE(token, refreshes ? QStringLiteral("fresh") : QStringLiteral("cached"));
    if (refreshes) {
        const auto &request = tokens.requests().first();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.body, QByteArray("grant_type=refresh_token&refresh_token=r%2F1%2B"));
        QCOMPARE(request.queryItem("key"), m_server->webApiKey());
        QCOMPARE(d->secrets.items.value("auth.refreshToken"), QStringLiteral("r-2"));
        // An unreadable lifetime counts as an hour: the new token is reused until then.
        QCOMPARE(runTask(d->auth.token()), QStringLiteral("fresh"));
        QCOMPARE(tokens.requests().size(), 1);
    }
}

void TestAccount::concurrentCallersShareOneRefresh()
{
    LoopbackServer tokens;
    tokens.on("POST", "/token",
              ScriptedReply::json(200, QJsonObject{{"id_token", "shared"}, {"expires_in", "3600"}})
                  .after(std::chrono::milliseconds(200)));
    qputenv("SCRIVLO_SECURETOKEN_URL", tokens.url("/token").toEncoded());
    auto d = device();
    d->secrets.items.insert("auth.refreshToken", "r-1");

    QList<QString> received;
    auto callers = [&]() -> QCoro::Task<> {
        std::vector<QCoro::Task<QString>> tasks;
        for (int i = 0; i < 10; ++i)
            tasks.push_back(d->auth.token());
        for (auto &task : tasks)
            received.append(co_await task);
    };
    runTask(callers());
    QCOMPARE(tokens.requests().size(), 1);
    QCOMPARE(received, QList<QString>(10, QStringLiteral("shared")));
}

void TestAccount::refreshRefusals_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("staysSignedIn");
    QTest::addColumn<QString>("message");
    const auto refusal = [](int status, const char *code) {
        return ScriptedReply::json(status, QJsonObject{{"error", QJsonObject{{"message", code}}}});
    };
    const QString expired = QStringLiteral("Your session expired. Please sign in again.");
    const QString unreadable = QStringLiteral(
        "Scrivlo's sign-in service sent an answer that couldn't be read (status %1). Please try again.");
    const QString trouble
        = QStringLiteral("Scrivlo's sign-in service is having trouble (error %1). Please try again later.");
    QTest::newRow("400 token expired signs out") << refusal(400, "TOKEN_EXPIRED") << false << expired;
    QTest::newRow("401 invalid token signs out") << refusal(401, "INVALID_REFRESH_TOKEN") << false << expired;
    QTest::newRow("400 unknown code keeps the user") << refusal(400, "X") << true << unreadable.arg(400);
    QTest::newRow("402 keeps the user") << refusal(402, "TOKEN_EXPIRED") << true << unreadable.arg(402);
    QTest::newRow("500 keeps the user") << refusal(500, "X") << true << trouble.arg(500);
    QTest::newRow("proxy's 401 page keeps the user")
        << ScriptedReply::fault(ScriptedReply::Fault::HtmlPage, 401) << true << unreadable.arg(401);
    QTest::newRow("200 without a token keeps the user")
        << ScriptedReply::fault(ScriptedReply::Fault::EmptyObject) << true << unreadable.arg(200);
}

void TestAccount::refreshRefusals()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, staysSignedIn);
    QFETCH(QString, message);
    LoopbackServer tokens;
    tokens.on("POST", "/token", reply);
    qputenv("SCRIVLO_SECURETOKEN_URL", tokens.url("/token").toEncoded());
    auto d = signedUp();
    d->auth.expireToken();
    QCOMPARE(errorText([&]() -> QCoro::Task<> { co_await d->auth.token(); }()), message);
    QCOMPARE(d->auth.isSignedIn(), staysSignedIn);
    QCOMPARE(d->secrets.items.contains("auth.refreshToken"), staysSignedIn);
}

// Another command signed in again while this one's refresh was on its way: its token is the one to use.
void TestAccount::aRefusedRefreshTakesUpAnotherCommandsSignIn()
{
    auto d = device();
    d->secrets.items.insert("auth.refreshToken", "r-old");
    LoopbackServer tokens;
    tokens.on("POST", "/token", [&](const RecordedRequest &request) {
        if (request.body.endsWith("r-old")) {
            d->secrets.items.insert("auth.refreshToken", "r-new"); // as the other command does meanwhile
            return ScriptedReply::json(400, QJsonObject{{"error", QJsonObject{{"message", "INVALID_REFRESH_TOKEN"}}}});
        }
        return ScriptedReply::json(200, QJsonObject{{"id_token", "fresh"}, {"expires_in", "3600"}});
    });
    qputenv("SCRIVLO_SECURETOKEN_URL", tokens.url("/token").toEncoded());
    QCOMPARE(runTask(d->auth.token()), QStringLiteral("fresh"));
    QCOMPARE(tokens.requests().size(), 2);
    QCOMPARE(d->secrets.items.value("auth.refreshToken"), QStringLiteral("r-new"));
}

// A keyring that cannot be read leaves the account signed in: the next call tries again.
void TestAccount::aLockedKeyringIsNoSignOut()
{
    auto d = signedUp();
    const AuthUser user = *d->auth.user();
    d->auth.expireToken();
    d->secrets.reachable = false;
    QCOMPARE(errorText([&]() -> QCoro::Task<> { co_await d->auth.token(); }()), SecretStore::unavailableText());
    QCOMPARE(d->auth.user(), user);
    QVERIFY(!d->state.authUser().isEmpty());

    AuthService restarted(d->state, d->secrets);
    runTask(restarted.restore());
    QCOMPARE(restarted.user(), user);
    QCOMPARE(restarted.secretsProblem(), SecretStore::unavailableText());

    d->secrets.reachable = true;
    QVERIFY(!runTask(d->auth.token()).isEmpty());
    QVERIFY(d->auth.isSignedIn());
}

void TestAccount::tokenLifetimes()
{
    // What the token service says of a token's life, within what QDateTime can add.
    const auto lifetime = [](const QJsonValue &value) {
        return AuthService::tokenLifetime({{"expires_in", value}}, u"expires_in");
    };
    QCOMPARE(lifetime("1800"), 1800);
    QCOMPARE(lifetime("-60"), 0);
    QCOMPARE(lifetime("9223372036854775807"), 86400);
    QCOMPARE(lifetime("99999999999999999999"), 3600); // unreadable: the usual hour
    QCOMPARE(lifetime(3600.5), 3600);
}

void TestAccount::valuesRoundTrip()
{
    QCOMPARE(Firestore::encode(true), QJsonObject({{"booleanValue", true}}));
    QCOMPARE(Firestore::encode(qint64(42)), QJsonObject({{"integerValue", "42"}}));
    QCOMPARE(Firestore::encode(-7), QJsonObject({{"integerValue", "-7"}}));
    QCOMPARE(Firestore::encode(QVariant()), QJsonObject({{"nullValue", QJsonValue::Null}}));
    QCOMPARE(Firestore::decode({{"integerValue", "12a"}}), QVariant(qint64(0)));
    QCOMPARE(Firestore::decode({{"integerValue", "+12"}}), QVariant(qint64(12)));
    QCOMPARE(Firestore::decode({{"integerValue", 5}}), QVariant(qint64(5)));
    QCOMPARE(Firestore::decode({{"integerValue", "99999999999999999999"}}), QVariant(qint64(0))); // past qint64
    QCOMPARE(Firestore::decode({{"integerValue", 1e300}}), QVariant(qint64(0)));
    QCOMPARE(Firestore::decode({{"integerValue", -1e19}}), QVariant(qint64(0)));
    QCOMPARE(Firestore::decode({{"timestampValue", "2026-03-07T10:00:00.123456Z"}}),
             QVariant(QDateTime(QDate(2026, 3, 7), QTime(10, 0), QTimeZone::utc())));
    QVERIFY(!Firestore::decode({{"nullValue", QJsonValue::Null}}).isValid());
    QCOMPARE(Firestore::decodeFields({{"gone", QJsonObject{{"nullValue", QJsonValue::Null}}}, {"bad", 3}}),
             QVariantMap());

    const QVariantMap nested{{"list", QVariantList{qint64(1), QVariantList{QStringLiteral("a"), 2.5}, false}},
                             {"map", QVariantMap{{"k", QStringLiteral("v")}}}};
    QCOMPARE(Firestore::decode(Firestore::encode(nested)), QVariant(nested));
}

void TestAccount::unsafePathsAreRefusedBeforeSending()
{
    for (const char *path : {"users/../x", "users//x", "users/a b", "users/a?b", "users/%2e", ""})
        QVERIFY2(!Firestore::isSafePath(QString::fromLatin1(path)), path);
    QVERIFY(Firestore::isSafePath("users/AbC-12_z/byok/2026-03-07"));
    auto d = signedUp();
    QCOMPARE(errorText([&]() -> QCoro::Task<> { co_await d->database.get("users/../other"); }()),
             QStringLiteral("Couldn't sync with your account (invalid path). Please try again."));
}

QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"

void TestAccount::syncUnderFaultsKeepsPromptsAndAccount_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    using Fault = ScriptedReply::Fault;
    for (const Fault fault :
         {Fault::Hang, Fault::Drip, Fault::Reset, Fault::Truncated, Fault::HtmlPage, Fault::InvalidJson,
          Fault::EmptyObject, Fault::GzipGarbage, Fault::HugeBody, Fault::RedirectLoop, Fault::NotHttp})
        QTest::newRow(qPrintable(ScriptedReply::faultName(fault))) << ScriptedReply::fault(fault);
    QTest::newRow("html 404 page") << ScriptedReply::fault(Fault::HtmlPage, 404);
    QTest::newRow("html 500 page") << ScriptedReply::fault(Fault::HtmlPage, 500);
}

// Whatever stands between the app and the database, the cached prompts and the account's documents stay as
// they were: nothing seeds, nothing is written, and the sync says it failed within its deadline.
void TestAccount::syncUnderFaultsKeepsPromptsAndAccount()
{
    QFETCH(ScriptedReply, reply);
    auto d = signedUp();
    runTask(d->prompts.sync());
    Prompt mine = d->prompts.prompts().first();
    mine.title = QStringLiteral("Mine");
    runTask(d->prompts.save(mine));
    const QList<Prompt> before = d->prompts.prompts();
    QFile cache(PromptStore::cachePath(d->auth.user()->uid));
    QVERIFY(cache.open(QIODevice::ReadOnly));
    const QByteArray cached = cache.readAll();
    cache.close();

    LoopbackServer faulty;
    faulty.otherwise(reply);
    qputenv("SCRIVLO_FIRESTORE_URL", faulty.url("/firestore/v1/").toEncoded());
    HTTP::setTimeoutScale(0.02); // the 45 s deadline becomes 0.9 s
    auto restore = qScopeGuard([] { HTTP::setTimeoutScale(1); });

    auto again = device(); // a fresh start of the same computer: cache, then sync
    again->secrets.items = d->secrets.items;
    runTask(again->auth.restore());
    again->prompts.loadCache();
    QElapsedTimer clock;
    clock.start();
    runTask(again->prompts.sync());
    QVERIFY2(clock.elapsed() < 10000, "the sync ended within its deadline");
    QVERIFY(!again->prompts.errorMessage().isEmpty());
    QCOMPARE(again->prompts.prompts(), before);
    QVERIFY(cache.open(QIODevice::ReadOnly));
    QCOMPARE(cache.readAll(), cached);
    for (const RecordedRequest &request : faulty.requests())
        QCOMPARE(request.method, QByteArray("GET")); // nothing seeded, nothing written

    m_server->exportEnvironment();
    QCOMPARE(runTask(d->database.list(QStringLiteral("users/") + d->auth.user()->uid + "/prompts")).size(), 10);
    runTask(d->prompts.sync());
    QCOMPARE(d->prompts.prompts(), before);
}

void TestAccount::usageUnderFaultsNeverFailsTheRun_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("database hangs") << QStringLiteral("SCRIVLO_FIRESTORE_URL");
    QTest::newRow("token endpoint hangs") << QStringLiteral("SCRIVLO_SECURETOKEN_URL");
}

// The run is counted locally at once; the account's count waits in the background and gives up on its own.
void TestAccount::usageUnderFaultsNeverFailsTheRun()
{
    QFETCH(QString, endpoint);
    auto d = signedUp();
    d->auth.expireToken();
    LoopbackServer faulty;
    faulty.otherwise(ScriptedReply::fault(ScriptedReply::Fault::Hang));
    qputenv(endpoint.toUtf8(), faulty.url("/hang/").toEncoded());
    HTTP::setTimeoutScale(0.02);
    auto restore = qScopeGuard([] { HTTP::setTimeoutScale(1); });

    d->usage.recordOwnKey(12, 30);
    QCOMPARE(d->usage.totals(1), (DayStat{1, 12, 30}));
    QCOMPARE(d->usage.pendingRecordings(), 1);
    runTask(d->usage.settle(std::chrono::seconds(20))); // returns once the count is out, or at the limit
    QTRY_COMPARE_WITH_TIMEOUT(d->usage.pendingRecordings(), 0, 20000); // it gave up on its own
    QVERIFY(d->auth.isSignedIn());
    QVERIFY(d->secrets.items.contains("auth.refreshToken"));
}

void TestAccount::signInUnderFaultsKeepsNothing_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("message");
    using Fault = ScriptedReply::Fault;
    const QString unreadable = QStringLiteral("Scrivlo's sign-in service isn't answering properly (an answer that "
                                              "couldn't be read). Please try again later.");
    QTest::newRow("hang") << ScriptedReply::fault(Fault::Hang) << HTTP::timeoutText();
    QTest::newRow("reset") << ScriptedReply::fault(Fault::Reset) << HTTP::noAnswerText();
    QTest::newRow("html page") << ScriptedReply::fault(Fault::HtmlPage) << unreadable;
    QTest::newRow("invalid json") << ScriptedReply::fault(Fault::InvalidJson) << unreadable;
    QTest::newRow("empty object") << ScriptedReply::fault(Fault::EmptyObject)
                                  << QStringLiteral("Something went wrong. Please try again.");
    QTest::newRow("answer without tokens")
        << ScriptedReply::json(200, QJsonObject{{"localId", "u1"}, {"kind", "identitytoolkit#Response"}})
        << QStringLiteral("Something went wrong. Please try again.");
    QTest::newRow("html 502 page") << ScriptedReply::fault(Fault::HtmlPage, 502)
                                   << QStringLiteral("Scrivlo's sign-in service isn't answering properly (error 502). "
                                                     "Please try again later.");
    QTest::newRow("redirect loop") << ScriptedReply::fault(Fault::RedirectLoop) << HTTP::redirectLoopText();
}

// Sign-in and the password reset against a faulty identity service: a message, and nothing kept.
void TestAccount::signInUnderFaultsKeepsNothing()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, message);
    LoopbackServer faulty;
    faulty.otherwise(reply);
    qputenv("SCRIVLO_IDENTITY_URL", faulty.url("/identitytoolkit/v1/").toEncoded());
    HTTP::setTimeoutScale(0.02);
    auto restore = qScopeGuard([] { HTTP::setTimeoutScale(1); });
    auto d = device();
    QCOMPARE(errorText(d->auth.signIn(QStringLiteral("a@b.co"), QStringLiteral("secret-1"))), message);
    QVERIFY(!d->auth.isSignedIn());
    QVERIFY(d->secrets.items.isEmpty());
    QVERIFY(d->state.authUser().isEmpty());
    const QString reset = errorText(d->auth.sendPasswordReset(QStringLiteral("a@b.co")));
    QVERIFY2(!reset.isEmpty(), "a reset without the service's answer is an error");
}
