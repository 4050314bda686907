#include "app/commandsupport.h"
#include "app/services.h"
#include "core/apperror.h"
#include "core/fmt.h"
#include "core/timesaved.h"
#include "desktop/singleinstance.h"

#include <QJsonDocument>
#include <QJsonObject>

// The account and its statistics.
namespace Commands {

QCoro::Task<int> statsCommand(Services &services, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo stats [--days N] [--json]");
    const bool asJson = args.removeAll(QStringLiteral("--json")) > 0;
    const QMap<QString, QString> values = options(args, {QStringLiteral("--days")}, usage);
    int days = 7;
    if (values.contains(QStringLiteral("--days"))) {
        bool ok = false;
        days = values.value(QStringLiteral("--days")).toInt(&ok);
        if (!ok || days < 1 || days > 30)
            usageError(QStringLiteral("--days takes a number from 1 to 30"), usage);
    }
    co_await services.usage.refresh();
    // Zeros in place of figures that never arrived would read as a quiet week.
    if (const auto &error = services.usage.refreshError())
        throw AppError::message(*error);
    const DayStat totals = services.usage.totals(days);
    if (asJson) {
        const QJsonObject object{{QStringLiteral("runs"), totals.runs},
                                 {QStringLiteral("tokens"), totals.tokens},
                                 {QStringLiteral("seconds"), totals.seconds},
                                 {QStringLiteral("usedToday"), services.usage.usedToday()}};
        io.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
    } else {
        io.out << "Runs: " << Fmt::compact(totals.runs) << '\n'
               << "Tokens: " << Fmt::compact(totals.tokens) << '\n'
               << "Time saved: " << TimeSaved::format(totals.seconds) << '\n'
               << "Scrivlo AI: " << services.usage.leftTodayText() << '\n';
    }
    co_return 0;
}

namespace {

// A Scrivlo running on the desktop takes up the new account (or none) at once.
void tellRunningScrivlo()
{
    (void)SingleInstance().handOver({QStringLiteral("--account-changed")}, 1000);
}

} // namespace

QCoro::Task<int> accountCommand(Services &services, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo account signup|signin|signout|status|reset-password [OPTION…]");
    if (args.isEmpty())
        usageError(QStringLiteral("give an action"), usage);
    const QString action = args.takeFirst();
    AuthService &auth = services.auth;
    const auto password = [&io] {
        // Only the first line: a password never comes from the command line.
        return io.readInput(QStringLiteral("Password: "), true).section(u'\n', 0, 0);
    };

    if (action == u"signup") {
        const auto values = options(args, {QStringLiteral("--name"), QStringLiteral("--email")}, usage);
        if (!values.contains(QStringLiteral("--email")))
            usageError(QStringLiteral("signup needs --email (and --name)"), usage);
        co_await services.accounts.signUp(values.value(QStringLiteral("--name")),
                                          values.value(QStringLiteral("--email")), password());
        tellRunningScrivlo();
    } else if (action == u"signin") {
        const auto values = options(args, {QStringLiteral("--email")}, usage);
        if (!values.contains(QStringLiteral("--email")))
            usageError(QStringLiteral("signin needs --email"), usage);
        co_await services.accounts.signIn(values.value(QStringLiteral("--email")), password());
        tellRunningScrivlo();
    } else if (action == u"reset-password") {
        const auto values = options(args, {QStringLiteral("--email")}, usage);
        if (!values.contains(QStringLiteral("--email")))
            usageError(QStringLiteral("reset-password needs --email"), usage);
        const QString email = values.value(QStringLiteral("--email")).trimmed();
        co_await auth.sendPasswordReset(email);
        io.out << "A link to reset your password is on its way to " << email << ".\n";
        co_return 0;
    } else if (action == u"signout") {
        options(args, {}, usage);
        const bool removed = co_await services.accounts.signOut();
        tellRunningScrivlo();
        if (!removed) {
            // Signed out here, but the keyring still holds what it could not give up: say so, and how to finish.
            io.err << "Signed out on this computer, but your system keyring is locked or unavailable, so your "
                      "sign-in is still stored in it. Unlock the keyring, then run \"scrivlo account signout\" "
                      "again to remove it.\n";
            co_return 1;
        }
        io.out << "Signed out.\n";
        co_return 0;
    } else if (action == u"status") {
        options(args, {}, usage);
        if (!auth.isSignedIn()) {
            io.err << "Nobody is signed in.\n";
            co_return 1;
        }
        if (auth.secretsProblem()) {
            // Still signed in; but nothing that needs the account runs until the keyring opens.
            io.err << *auth.secretsProblem() << '\n';
            io.err.flush();
        }
    } else {
        usageError(QStringLiteral("unknown action \"%1\"").arg(action), usage);
    }
    io.out << "Signed in as " << auth.user()->email;
    if (!auth.user()->name.isEmpty())
        io.out << " (" << auth.user()->name << ')';
    io.out << ".\n";
    if (!services.prompts.errorMessage().isEmpty())
        io.err << services.prompts.errorMessage() << '\n';
    co_return 0;
}

} // namespace Commands
