#include "cloud/authservice.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "desktop/authviewmodel.h"
#include "fakes.h"
#include "scrivloserver.h"
#include "taskrunner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

class Events : public EventLog
{
public:
    QList<std::pair<QString, QVariantMap>> logged;
    void log(const QString &name, const QVariantMap &params) override { logged.append({name, params}); }
};

} // namespace

// The sign-in view's model against the project's own server: the local checks (nothing sent), the
// messages, sign-up, sign-in, a wrong password, a reset mail, and what each reports.
class TestAuthView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ScrivloServer>(
            QStringList{QStringLiteral("--signups-per-hour"), QStringLiteral("1000")});
        QVERIFY(m_server->isRunning());
        m_server->exportEnvironment();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = std::make_unique<AppState>(m_dir->filePath(QStringLiteral("Scrivlo.conf")));
        m_auth = std::make_unique<AuthService>(*m_state, m_secrets);
        m_events = Events();
        m_started = 0;
        m_view = std::make_unique<AuthViewModel>(AuthViewModel::Parts{*m_auth, m_events, [this]() -> QCoro::Task<> {
                                                                          ++m_started;
                                                                          co_return;
                                                                      }});
    }

    void opensInSignUpMode()
    {
        QCOMPARE(m_view->mode(), AuthViewModel::Mode::SignUp);
        QCOMPARE(m_view->title(), QStringLiteral("Create your account"));
        QCOMPARE(m_view->submitLabel(), QStringLiteral("Create account"));
        QCOMPARE(m_view->footerQuestion(), QStringLiteral("Already have an account?"));
        QCOMPARE(m_view->footerAction(), QStringLiteral("Sign in"));
        m_view->switchMode();
        QCOMPARE(m_view->title(), QStringLiteral("Welcome back"));
        QCOMPARE(m_view->submitLabel(), QStringLiteral("Sign in"));
        QCOMPARE(m_view->footerQuestion(), QStringLiteral("New to Scrivlo?"));
        QCOMPARE(m_view->footerAction(), QStringLiteral("Create account"));
    }

    void localChecks_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("no name") << true << ""
                                 << "a@b.co"
                                 << "secret"
                                 << "Please enter your name.";
        QTest::newRow("a name of spaces") << true << "   \n"
                                          << "a@b.co"
                                          << "secret"
                                          << "Please enter your name.";
        QTest::newRow("no @") << true << "Ada"
                              << "ab.co"
                              << "secret"
                              << "Please enter a valid email.";
        QTest::newRow("no dot") << true << "Ada"
                                << "a@bco"
                                << "secret"
                                << "Please enter a valid email.";
        QTest::newRow("weak password") << true << "Ada"
                                       << "a@b.co"
                                       << "12345"
                                       << "Password must be at least 6 characters.";
        QTest::newRow("weak, signing in") << false << ""
                                          << "a@b.co"
                                          << "12345"
                                          << "Password must be at least 6 characters.";
        QTest::newRow("sign-in needs no name") << false << "  "
                                               << "ab.co"
                                               << "secret"
                                               << "Please enter a valid email.";
    }
    void localChecks()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        if (!signUp)
            m_view->switchMode();
        m_view->setName(name);
        m_view->setEmail(email);
        m_view->setPassword(password);
        QSignalSpy busy(m_view.get(), &AuthViewModel::busyChanged);
        runTask(m_view->submitted());
        QCOMPARE(m_view->error(), error);
        QCOMPARE(busy.size(), 0); // nothing was sent
        QCOMPARE(m_view->email(), email); // the fields keep what was typed
        QCOMPARE(m_view->password(), password);
        QVERIFY(m_events.logged.isEmpty());
    }

    void signUpThenSignIn()
    {
        const QString email = QStringLiteral("view-user@example.org");
        m_view->setName(QStringLiteral(" Ada "));
        m_view->setEmail(QStringLiteral("  ") + email + QStringLiteral(" ")); // sent trimmed, shown as typed
        m_view->setPassword(QStringLiteral("secret")); // exactly 6 characters
        QSignalSpy busy(m_view.get(), &AuthViewModel::busyChanged);
        runTask(m_view->submitted());
        QCOMPARE(m_view->error(), QString());
        QVERIFY(m_auth->isSignedIn());
        QCOMPARE(m_auth->email(), email);
        QCOMPARE(m_auth->name(), QStringLiteral("Ada"));
        QCOMPARE(busy.size(), 2);
        QVERIFY(!m_view->busy());
        QCOMPARE(m_view->password(), QString());
        QCOMPARE(m_view->email(), QStringLiteral("  ") + email + QStringLiteral(" "));
        QCOMPARE(m_started, 1);
        QCOMPARE(m_events.logged.size(), 1);
        QCOMPARE(m_events.logged.first().first, QStringLiteral("sign_up"));
        QCOMPARE(m_events.logged.first().second.value(QStringLiteral("method")).toString(), QStringLiteral("email"));

        runTask(m_auth->signOut());
        m_view->switchMode();
        m_view->setPassword(QStringLiteral("wrong-password"));
        runTask(m_view->submitted());
        QCOMPARE(m_view->error(), QStringLiteral("Email or password is incorrect."));
        QVERIFY(!m_auth->isSignedIn());
        QCOMPARE(m_view->password(), QStringLiteral("wrong-password")); // a failure keeps the fields
        QCOMPARE(m_started, 1);

        m_view->setPassword(QStringLiteral("secret"));
        runTask(m_view->submitted());
        QCOMPARE(m_view->error(), QString());
        QVERIFY(m_auth->isSignedIn());
        QCOMPARE(m_started, 2);
        QCOMPARE(m_events.logged.last().first, QStringLiteral("login"));
    }

    void submitWhileBusyDoesNothing()
    {
        m_view->setName(QStringLiteral("Bo"));
        m_view->setEmail(QStringLiteral("busy-user@example.org"));
        m_view->setPassword(QStringLiteral("secret"));
        m_view->submit(); // the request runs
        QVERIFY(m_view->busy());
        m_view->setEmail(QStringLiteral("bad"));
        runTask(m_view->submitted()); // Return again: nothing, not even the local check
        QCOMPARE(m_view->error(), QString());
        QTRY_VERIFY(!m_view->busy());
        QVERIFY(m_auth->isSignedIn());
        QCOMPARE(m_events.logged.size(), 1);
    }

    void passwordReset()
    {
        m_view->switchMode();
        m_view->setEmail(QStringLiteral("nobody"));
        runTask(m_view->resetRequested());
        QCOMPARE(m_view->error(), QStringLiteral("Enter your email above first."));

        // Sent for any address the service takes; the line stays until a submit, an error or a switch.
        const QString email = QStringLiteral("reset-user@example.org");
        runTask(m_auth->signUp(QStringLiteral("Cy"), email, QStringLiteral("secret")));
        runTask(m_auth->signOut());
        m_view->setEmail(QStringLiteral(" ") + email);
        runTask(m_view->resetRequested());
        QCOMPARE(m_view->error(), QString());
        QCOMPARE(m_view->info(), QStringLiteral("We sent a password reset link to ") + email + QStringLiteral("."));
        QCOMPARE(m_events.logged.last().first, QStringLiteral("password_reset"));
        QVERIFY(m_events.logged.last().second.isEmpty());

        m_view->setEmail(QStringLiteral("x"));
        runTask(m_view->resetRequested());
        QCOMPARE(m_view->error(), QStringLiteral("Enter your email above first."));
        QCOMPARE(m_view->info(), QString()); // one line at a time
        runTask(m_view->resetRequested());
        m_view->setEmail(email);
        runTask(m_view->resetRequested());
        QVERIFY(!m_view->info().isEmpty());
        m_view->setEmail(QStringLiteral("x"));
        m_view->switchMode();
        QCOMPARE(m_view->error(), QString());
        QCOMPARE(m_view->info(), QString());
        QCOMPARE(m_view->email(), QStringLiteral("x")); // the fields stay
    }

private:
    std::unique_ptr<ScrivloServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    MemorySecretStore m_secrets;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AuthService> m_auth;
    Events m_events;
    int m_started = 0;
    std::unique_ptr<AuthViewModel> m_view;
};

QTEST_MAIN(TestAuthView)
#include "tst_authview.moc"
