#include "app/commandsupport.h"
#include "app/services.h"
#include "core/apperror.h"
#include "core/config.h"

// Where AI comes from, models, settings and keys.
namespace Commands {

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
        co_await services.settings.setApiKey(key, provider);
        io.err << "Saved your " << title << " API key in your system keyring.\n";
    } else if (action == u"remove") {
        co_await services.settings.setApiKey(std::nullopt, provider);
        io.err << "Removed your " << title << " API key.\n";
    } else if (action == u"test") {
        co_await services.ai.test(provider);
        io.out << title << " accepted your key and the model \"" << services.settings.model(provider) << "\".\n";
    } else {
        usageError(QStringLiteral("unknown action \"%1\"").arg(action), usage);
    }
    co_return 0;
}

QCoro::Task<int> updateCommand(Services &services, Io &io, QStringList args)
{
    if (!args.isEmpty())
        usageError(QStringLiteral("update takes no arguments"), QStringLiteral("scrivlo update"));
    const std::optional<UpdateInfo> update = co_await services.updates.check();
    if (!update) {
        io.out << "Scrivlo " << Config::appVersion() << " is the newest version.\n";
        co_return 0;
    }
    io.out << "Scrivlo " << update->version << " is available (you have " << Config::appVersion() << ")";
    if (!update->page.isEmpty())
        io.out << ": " << update->page.toString();
    io.out << ".\n";
    co_return 0;
}

} // namespace Commands
