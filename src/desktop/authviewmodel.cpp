#include "desktop/authviewmodel.h"

#include "cloud/authservice.h"
#include "core/apperror.h"
#include "core/eventlog.h"
#include "core/log.h"

#include <QScopeGuard>

AuthViewModel::AuthViewModel(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{ }

void AuthViewModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void AuthViewModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void AuthViewModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

QString AuthViewModel::title() const
{
    return m_mode == Mode::SignUp ? QStringLiteral("Create your account") : QStringLiteral("Welcome back");
}

QString AuthViewModel::submitLabel() const
{
    return m_mode == Mode::SignUp ? QStringLiteral("Create account") : QStringLiteral("Sign in");
}

QString AuthViewModel::footerQuestion() const
{
    return m_mode == Mode::SignUp ? QStringLiteral("Already have an account?") : QStringLiteral("New to Scrivlo?");
}

QString AuthViewModel::footerAction() const
{
    return m_mode == Mode::SignUp ? QStringLiteral("Sign in") : QStringLiteral("Create account");
}

void AuthViewModel::submit()
{
    Log::detach(submitted(), "Signing in from the sidebar", lcDesktop());
}

QCoro::Task<> AuthViewModel::submitted()
{
    if (m_busy)
        co_return;
    setLines({}, {});
    // White space and line breaks at both ends go (a pasted address often brings them); the fields keep them.
    const QString name = m_name.trimmed();
    const QString email = m_email.trimmed();
    if (m_mode == Mode::SignUp && name.isEmpty()) {
        setLines(QStringLiteral("Please enter your name."), {});
        co_return;
    }
    if (!email.contains(u'@') || !email.contains(u'.')) {
        setLines(QStringLiteral("Please enter a valid email."), {});
        co_return;
    }
    if (m_password.size() < 6) {
        setLines(QStringLiteral("Password must be at least 6 characters."), {});
        co_return;
    }

    setBusy(true);
    const auto idle = qScopeGuard([this] { setBusy(false); });
    const Mode mode = m_mode;
    try {
        if (mode == Mode::SignUp) {
            co_await m_parts.auth.signUp(name, email, m_password);
            m_parts.events.log(QStringLiteral("sign_up"), {{QStringLiteral("method"), QStringLiteral("email")}});
        } else {
            co_await m_parts.auth.signIn(email, m_password);
            m_parts.events.log(QStringLiteral("login"), {{QStringLiteral("method"), QStringLiteral("email")}});
        }
    } catch (const std::exception &failure) {
        setLines(describeError(failure), {});
        co_return;
    }
    setPassword({});
    if (m_parts.didSignIn) {
        try {
            co_await m_parts.didSignIn();
        } catch (const std::exception &failure) {
            Log::swallowed(failure, "The signed-in start after signing in", lcDesktop());
        }
    }
}

void AuthViewModel::forgotPassword()
{
    Log::detach(resetRequested(), "The password reset", lcDesktop());
}

QCoro::Task<> AuthViewModel::resetRequested()
{
    setLines({}, m_info);
    const QString email = m_email.trimmed();
    if (!email.contains(u'@')) {
        setLines(QStringLiteral("Enter your email above first."), {}); // one line at a time
        co_return;
    }
    try {
        co_await m_parts.auth.sendPasswordReset(email);
    } catch (const std::exception &failure) {
        setLines(describeError(failure), {});
        co_return;
    }
    setLines({}, QStringLiteral("We sent a password reset link to ") + email + QStringLiteral("."));
    m_parts.events.log(QStringLiteral("password_reset"));
}

void AuthViewModel::switchMode()
{
    m_mode = m_mode == Mode::SignUp ? Mode::SignIn : Mode::SignUp;
    setLines({}, {});
    Q_EMIT modeChanged();
}

void AuthViewModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AuthViewModel::setLines(const QString &error, const QString &info)
{
    if (error == m_error && info == m_info)
        return;
    m_error = error;
    m_info = info;
    Q_EMIT linesChanged();
}
