#include "app/commands.h"

#include "app/services.h"
#include "core/apperror.h"
#include "core/defaultprompts.h"
#include "core/fmt.h"
#include "core/timesaved.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Commands {

namespace {

struct Command
{
    QString name;
    QString usage; // after "scrivlo "
    QString summary; // indented lines for --help
    QCoro::Task<int> (*run)(Services &, Io &, QStringList);
};

const QString kProviderNames = QStringLiteral("scrivlo, openai, anthropic, gemini or custom");

[[noreturn]] void usageError(const QString &message, const QString &usage)
{
    throw UsageError(message, usage);
}

Provider parseProvider(const QString &name, const QString &usage, bool ownKeyOnly = false)
{
    const auto provider = Providers::fromRawValue(name.trimmed().toLower());
    if (!provider)
        usageError(QStringLiteral("unknown provider \"%1\" (choose %2)").arg(name, kProviderNames), usage);
    if (ownKeyOnly && !Providers::needsKey(*provider))
        usageError(QStringLiteral("Scrivlo AI needs no key (choose openai, anthropic, gemini or custom)"), usage);
    return *provider;
}

// What the app does once somebody is signed in: the cached prompts at once, then prompts and usage synced.
QCoro::Task<> signedInStart(Services &services)
{
    services.prompts.loadCache();
    co_await services.prompts.sync();
    co_await services.usage.refresh();
}

// The prompt list the command line runs from: the account's prompts, synced; the defaults when nobody is
// signed in, so that an own-key user needs no account.
QCoro::Task<QList<Prompt>> promptList(Services &services)
{
    if (!services.auth.isSignedIn())
        co_return DefaultPrompts::make();
    services.prompts.loadCache();
    co_await services.prompts.sync();
    if (!services.prompts.errorMessage().isEmpty())
        throw AppError::message(services.prompts.errorMessage());
    co_return services.prompts.prompts();
}

// "--name VALUE" pairs after the command; anything else is a usage error.
QMap<QString, QString> options(const QStringList &args, const QStringList &known, const QString &usage)
{
    QMap<QString, QString> values;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!known.contains(args[i]))
            usageError(QStringLiteral("unknown argument \"%1\"").arg(args[i]), usage);
        if (i + 1 >= args.size())
            usageError(args[i] + QStringLiteral(" needs a value"), usage);
        values.insert(args[i], args[i + 1]);
        ++i;
    }
    return values;
}

// A 1-based position, a template key or a title (case-insensitive).
Prompt findPrompt(const QList<Prompt> &prompts, const QString &wanted)
{
    bool isNumber = false;
    const int position = wanted.toInt(&isNumber);
    if (isNumber) {
        if (position < 1 || position > prompts.size())
            throw AppError::message(QStringLiteral("No prompt %1 yet").arg(position));
        return prompts[position - 1];
    }
    for (const Prompt &prompt : prompts)
        if (prompt.templateKey == wanted)
            return prompt;
    for (const Prompt &prompt : prompts)
        if (prompt.title.compare(wanted.trimmed(), Qt::CaseInsensitive) == 0)
            return prompt;
    throw AppError::message(
        QStringLiteral("No prompt is called \"%1\". Run \"scrivlo prompts\" to see them.").arg(wanted));
}

QCoro::Task<int> runCommand(Services &services, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo run PROMPT [TEXT…] | scrivlo run --instruction TEXT [TEXT…]");
    QString instruction;
    if (args.value(0) == u"--instruction") {
        if (args.size() < 2)
            usageError(QStringLiteral("--instruction needs the instruction's text"), usage);
        instruction = args[1];
        args = args.mid(2);
    } else {
        if (args.isEmpty())
            usageError(QStringLiteral("which prompt? Give its position, template key or title"), usage);
        const QString wanted = args.takeFirst();
        instruction = findPrompt(co_await promptList(services), wanted).instruction;
    }
    const QString text = args.isEmpty() ? io.readInput({}, false) : args.join(u' ');
    if (text.trimmed().isEmpty())
        usageError(QStringLiteral("no text to work on: give TEXT or pipe it to standard input"), usage);

    const RunResult result = co_await services.ai.run(instruction, text);
    io.out << result.output << '\n';
    co_return 0;
}

QCoro::Task<int> promptsCommand(Services &services, Io &io, QStringList args)
{
    const bool asJson = args.removeAll(QStringLiteral("--json")) > 0;
    if (!args.isEmpty())
        usageError(QStringLiteral("prompts takes only --json"), QStringLiteral("scrivlo prompts [--json]"));
    const QList<Prompt> prompts = co_await promptList(services);
    if (asJson) {
        QJsonArray array;
        for (const Prompt &prompt : prompts)
            array.append(prompt.toJson());
        io.out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        co_return 0;
    }
    for (qsizetype i = 0; i < prompts.size(); ++i)
        io.out << (i + 1) << '\t' << prompts[i].title << '\n';
    co_return 0;
}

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
               << "Scrivlo AI today: " << services.usage.usedToday() << " of " << UsageService::dailyAllowance
               << " free runs\n";
    }
    co_return 0;
}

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
        co_await auth.signUp(values.value(QStringLiteral("--name")), values.value(QStringLiteral("--email")),
                             password());
        services.analytics.log(QStringLiteral("sign_up"), {{QStringLiteral("method"), QStringLiteral("email")}});
        co_await signedInStart(services);
    } else if (action == u"signin") {
        const auto values = options(args, {QStringLiteral("--email")}, usage);
        if (!values.contains(QStringLiteral("--email")))
            usageError(QStringLiteral("signin needs --email"), usage);
        co_await auth.signIn(values.value(QStringLiteral("--email")), password());
        services.analytics.log(QStringLiteral("login"), {{QStringLiteral("method"), QStringLiteral("email")}});
        co_await signedInStart(services);
    } else if (action == u"reset-password") {
        const auto values = options(args, {QStringLiteral("--email")}, usage);
        if (!values.contains(QStringLiteral("--email")))
            usageError(QStringLiteral("reset-password needs --email"), usage);
        co_await auth.sendPasswordReset(values.value(QStringLiteral("--email")));
        io.out << "A link to reset your password is on its way to " << values.value(QStringLiteral("--email")) << ".\n";
        co_return 0;
    } else if (action == u"signout") {
        options(args, {}, usage);
        services.analytics.log(QStringLiteral("logout"));
        co_await auth.signOut();
        services.prompts.clear();
        services.usage.clear();
        io.out << "Signed out.\n";
        co_return 0;
    } else if (action == u"status") {
        options(args, {}, usage);
        if (!auth.isSignedIn()) {
            io.err << "Nobody is signed in.\n";
            co_return 1;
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

QCoro::Task<int> providerCommand(Services &services, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo provider [NAME]");
    if (args.size() > 1)
        usageError(QStringLiteral("too many arguments"), usage);
    if (args.isEmpty())
        io.out << services.settings.providerId() << '\n';
    else
        services.settings.setProvider(parseProvider(args.first(), usage));
    co_return 0;
}

QCoro::Task<int> modelCommand(Services &services, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo model PROVIDER [MODEL]");
    if (args.isEmpty() || args.size() > 2)
        usageError(QStringLiteral("give a provider, and a model to choose one"), usage);
    const Provider provider = parseProvider(args.first(), usage);
    if (args.size() == 1)
        io.out << services.settings.model(provider) << '\n';
    else
        services.settings.setModel(args[1], provider);
    co_return 0;
}

QCoro::Task<int> settingsCommand(Services &services, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo settings [KEY [VALUE]]");
    AppSettings &settings = services.settings;
    if (args.isEmpty()) {
        for (const QString &key : AppSettings::fieldKeys())
            io.out << key << '=' << settings.text(key).value_or(QString()) << '\n';
        co_return 0;
    }
    if (args.size() > 2)
        usageError(QStringLiteral("too many arguments"), usage);
    const QString &key = args.first();
    if (!AppSettings::fieldKeys().contains(key))
        usageError(QStringLiteral("unknown setting \"%1\" (one of: %2)").arg(key, AppSettings::fieldKeys().join(u", ")),
                   usage);
    if (args.size() == 1)
        io.out << settings.text(key).value_or(QString()) << '\n';
    else if (!settings.setText(key, args[1]))
        usageError(QStringLiteral("\"%1\" is not a valid value for %2 (now %3)")
                       .arg(args[1], key, settings.text(key).value_or(QString())),
                   usage);
    co_return 0;
}

QCoro::Task<int> keyCommand(Services &services, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo key set|remove|test PROVIDER");
    if (args.size() != 2)
        usageError(QStringLiteral("give an action and a provider"), usage);
    const QString action = args.first();
    const Provider provider = parseProvider(args[1], usage, true);
    const QString title = Providers::title(provider);

    if (action == u"set") {
        const QString key = io.readInput(QStringLiteral("%1 API key: ").arg(title), true).trimmed();
        if (key.isEmpty())
            usageError(QStringLiteral("no key on standard input (use \"key remove\" to remove one)"), usage);
        co_await services.settings.setAPIKey(key, provider);
        io.err << "Saved your " << title << " API key in your system keyring.\n";
    } else if (action == u"remove") {
        co_await services.settings.setAPIKey(std::nullopt, provider);
        io.err << "Removed your " << title << " API key.\n";
    } else if (action == u"test") {
        co_await services.ai.test(provider);
        io.out << title << " accepted your key and the model \"" << services.settings.model(provider) << "\".\n";
    } else {
        usageError(QStringLiteral("unknown action \"%1\"").arg(action), usage);
    }
    co_return 0;
}

const QList<Command> &commands()
{
    static const QList<Command> list{
        {QStringLiteral("run"), QStringLiteral("run PROMPT [TEXT…]"),
         QStringLiteral("Run a prompt on TEXT, or on standard input when no TEXT is given, and print\n"
                        "the answer. PROMPT is a position in your prompt list (1, 2, …), a template\n"
                        "key such as \"grammar\", or a title such as \"Fix grammar\"."),
         &runCommand},
        {QStringLiteral("run"), QStringLiteral("run --instruction TEXT [TEXT…]"),
         QStringLiteral("Run an instruction of your own instead of a saved prompt."), &runCommand},
        {QStringLiteral("prompts"), QStringLiteral("prompts [--json]"),
         QStringLiteral("List your prompts with their positions (synced with your account when you are\n"
                        "signed in; the default prompts otherwise)."),
         &promptsCommand},
        {QStringLiteral("stats"), QStringLiteral("stats [--days N] [--json]"),
         QStringLiteral("Show runs, tokens and time saved over the last N days (default 7), and today's\n"
                        "free Scrivlo AI runs."),
         &statsCommand},
        {QStringLiteral("account"), QStringLiteral("account signup --name NAME --email EMAIL"),
         QStringLiteral("Create an account; the password is read without echo, or from the first line\n"
                        "of standard input."),
         &accountCommand},
        {QStringLiteral("account"), QStringLiteral("account signin --email EMAIL"),
         QStringLiteral("Sign in; the password is read like for signup."), &accountCommand},
        {QStringLiteral("account"), QStringLiteral("account signout"), QStringLiteral("Sign out of this computer."),
         &accountCommand},
        {QStringLiteral("account"), QStringLiteral("account status"),
         QStringLiteral("Show who is signed in (exit status 1 when nobody is)."), &accountCommand},
        {QStringLiteral("account"), QStringLiteral("account reset-password --email EMAIL"),
         QStringLiteral("Mail a link to choose a new password."), &accountCommand},
        {QStringLiteral("provider"), QStringLiteral("provider [NAME]"),
         QStringLiteral("Show where AI comes from, or choose: ") + kProviderNames + u'.', &providerCommand},
        {QStringLiteral("model"), QStringLiteral("model PROVIDER [MODEL]"),
         QStringLiteral("Show the model a provider uses, or choose one."), &modelCommand},
        {QStringLiteral("settings"), QStringLiteral("settings [KEY [VALUE]]"),
         QStringLiteral("Show every setting as key=value, show one, or change one\n"
                        "(booleans as true or false)."),
         &settingsCommand},
        {QStringLiteral("key"), QStringLiteral("key set PROVIDER"),
         QStringLiteral("Save an API key, read from standard input, in your system keyring."), &keyCommand},
        {QStringLiteral("key"), QStringLiteral("key remove PROVIDER"), QStringLiteral("Remove a saved API key."),
         &keyCommand},
        {QStringLiteral("key"), QStringLiteral("key test PROVIDER"),
         QStringLiteral("Check that the provider accepts the saved key and model."), &keyCommand},
    };
    return list;
}

} // namespace

bool exists(const QString &name)
{
    return std::any_of(commands().begin(), commands().end(), [&](const Command &c) { return c.name == name; });
}

QString help()
{
    QString text = QStringLiteral("Usage: scrivlo [COMMAND [ARGUMENTS…]]\n"
                                  "Reusable AI prompts for any text on your computer.\n"
                                  "\n"
                                  "Without a command, Scrivlo starts in your desktop session.\n"
                                  "\n"
                                  "Commands:\n");
    for (const Command &command : commands()) {
        text += QStringLiteral("  ") + command.usage + u'\n';
        for (const QString &line : command.summary.split(u'\n'))
            text += QStringLiteral("      ") + line + u'\n';
    }
    text += QStringLiteral("\n"
                           "Options:\n"
                           "  -h, --help       Show this help and exit.\n"
                           "  -v, --version    Show the version and exit.\n"
                           "\n"
                           "Errors go to standard error. Exit status: 0 done, 1 failed, 2 wrong usage.\n");
    return text;
}

QCoro::Task<int> run(Services &services, Io io, QStringList args)
{
    const QString name = args.takeFirst();
    const auto command
        = std::find_if(commands().begin(), commands().end(), [&](const Command &c) { return c.name == name; });
    try {
        // Only the commands that act for the account touch its stored session.
        static const QStringList accountCommands{QStringLiteral("run"), QStringLiteral("prompts"),
                                                 QStringLiteral("stats"), QStringLiteral("account")};
        if (accountCommands.contains(name))
            co_await services.auth.restore();
        co_return co_await command->run(services, io, args);
    } catch (const UsageError &error) {
        io.err << "scrivlo: " << error.message() << "\nUsage: " << error.usage() << '\n';
        co_return 2;
    } catch (const std::exception &error) {
        io.err << describeError(error) << '\n';
        co_return 1;
    }
}

} // namespace Commands
