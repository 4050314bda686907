#include "app/commands.h"

#include "app/commandsupport.h"
#include "app/services.h"
#include "app/toolcommand.h"
#include "core/apperror.h"

#include <QScopeGuard>

namespace Commands {

namespace {

struct Command
{
    QString name;
    QString usage; // after "scrivlo "
    QString summary; // indented lines for --help
    QCoro::Task<int> (*run)(Services &, Io &, QStringList);
};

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
        {QStringLiteral("backend"), QStringLiteral("backend"),
         QStringLiteral("Show which Scrivlo server this computer uses, and where that was set."), &backendCommand},
        {QStringLiteral("backend"), QStringLiteral("backend set URL --web-api-key KEY --project-id ID"),
         QStringLiteral("Use a Scrivlo server of your own (scrivlo-server prints its key and project\n"
                        "id at start); the environment variables still win over it."),
         &backendCommand},
        {QStringLiteral("backend"), QStringLiteral("backend reset"),
         QStringLiteral("Go back to the built-in Scrivlo service."), &backendCommand},
        {QStringLiteral("file"), QStringLiteral("file ACTION FILE [-o FILE]"),
         QStringLiteral("Run a file action on FILE, as the sidebar does: ACTION is its id or title\n"
                        "(\"extract\", \"Summarize\"). The result goes to standard output, or to the\n"
                        "-o file (an image result needs one); AI actions run like prompts."),
         &fileCommand},
        {QStringLiteral("file"), QStringLiteral("file --list FILE"),
         QStringLiteral("List the actions offered for FILE's kind (image, PDF, CSV, JSON, text)."), &fileCommand},
        {QStringLiteral("update"), QStringLiteral("update"),
         QStringLiteral("Check whether a newer Scrivlo is available."), &updateCommand},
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
    text += QStringLiteral("  trigger N|sidebar|settings|tour\n"
                           "      Ask the running Scrivlo to run prompt N on the selection, or to show or\n"
                           "      hide the sidebar, as its hot keys do (or to open the settings or the\n"
                           "      tour); bind your desktop's own shortcuts to it where Scrivlo cannot\n"
                           "      take Ctrl+Alt+1…9 itself.\n");
    text += ToolCommand::help();
    text += QStringLiteral("  debug selection [--delay SECONDS] [--copy]\n"
                           "      Show what Scrivlo sees of the selection in the active window, through\n"
                           "      accessibility (and with --copy through copying, keeping your clipboard\n"
                           "      until another program takes it), after SECONDS to switch windows.\n");
    text += QStringLiteral("\n"
                           "Options:\n"
                           "  -h, --help       Show this help and exit.\n"
                           "  -v, --version    Show the version and exit.\n"
                           "  --verbose        Log what Scrivlo does to standard error (also QT_LOGGING_RULES).\n"
                           "  --settings[=TAB] Open the settings window (of the running Scrivlo) on TAB:\n"
                           "                   general, ai, stats, phone or account.\n"
                           "  --tour           Open the tour of Scrivlo (in the running Scrivlo).\n"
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
        if (!services.settings.setAsideNotice().isEmpty())
            io.err << services.settings.setAsideNotice() << '\n';
        // Not a failure of the command: its prompts are in the account, but the next start offline lacks them.
        const QMetaObject::Connection cacheWarning = QObject::connect(
            &services.prompts, &PromptStore::cacheWriteFailed, [&io](const QString &text) { io.err << text << '\n'; });
        const auto disconnect = qScopeGuard([cacheWarning] { QObject::disconnect(cacheWarning); });
        if (accountCommands.contains(name))
            co_await services.auth.restore();
        const int status = co_await command->run(services, io, args);
        // A change the settings file did not take is no change: said, and not a success.
        if (status == 0 && !services.settings.writeError().isEmpty()) {
            io.err << services.settings.writeError() << '\n';
            co_return 1;
        }
        co_return status;
    } catch (const UsageError &error) {
        io.err << "scrivlo: " << error.message() << "\nUsage: " << error.usage() << '\n';
        co_return 2;
    } catch (const std::exception &error) {
        io.err << describeError(error) << '\n';
        co_return 1;
    }
}

} // namespace Commands
