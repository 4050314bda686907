#include "app/commandsupport.h"
#include "core/backendsettings.h"
#include "core/config.h"

// Which Scrivlo server this computer uses: the built-in service, or one chosen here (a server of one's own,
// or the one scripts/run --local-server starts).
namespace Commands {

namespace {

// Where the server in use was named: the environment beats the settings file, which beats the build.
QString origin(const BackendSettings &chosen)
{
    for (const char *name : {"SCRIVLO_SERVER_URL", "SCRIVLO_BACKEND"})
        if (!qEnvironmentVariable(name).trimmed().isEmpty())
            return QStringLiteral("from %1").arg(QString::fromLatin1(name));
    if (!chosen.read().url.isEmpty())
        return QStringLiteral("from %1").arg(chosen.filePath());
    return QStringLiteral("built in");
}

} // namespace

QCoro::Task<int> backendCommand(Services &, Io &io, QStringList args)
{
    const QString usage = QStringLiteral("scrivlo backend [set URL --web-api-key KEY --project-id ID | reset]");
    const BackendSettings chosen;
    const QString action = args.isEmpty() ? QString() : args.takeFirst();
    if (action.isEmpty()) {
        io.out << "server: " << Config::serverUrl().toString() << " (" << origin(chosen) << ")\n"
               << "accounts: " << Config::identityUrl().toString() << '\n'
               << "database: " << Config::firestoreUrl().toString() << '\n'
               << "project id: " << Config::projectId() << '\n'
               << "web API key: " << Config::webApiKey() << '\n';
        co_return 0;
    }
    if (action == u"set") {
        if (args.isEmpty() || args.first().startsWith(u"--"))
            usageError(QStringLiteral("give the server's address"), usage);
        const QString url = args.takeFirst();
        const auto values = options(args, {QStringLiteral("--web-api-key"), QStringLiteral("--project-id")}, usage);
        if (values.size() != 2)
            usageError(QStringLiteral("give the server's web API key and project id (it prints both at start)"), usage);
        const BackendSettings::Values stored{url.trimmed(), values.value(QStringLiteral("--web-api-key")).trimmed(),
                                             values.value(QStringLiteral("--project-id")).trimmed()};
        if (const QString problem = BackendSettings::invalid(stored); !problem.isEmpty())
            usageError(problem, usage);
        if (const QString failed = chosen.write(stored); !failed.isEmpty()) {
            io.err << failed << '\n';
            co_return 1;
        }
        io.err << "Scrivlo now uses the server at " << stored.url << ".\n";
        co_return 0;
    }
    if (action == u"reset") {
        if (!args.isEmpty())
            usageError(QStringLiteral("reset takes no arguments"), usage);
        if (const QString failed = chosen.reset(); !failed.isEmpty()) {
            io.err << failed << '\n';
            co_return 1;
        }
        io.err << "Scrivlo now uses its built-in service.\n";
        co_return 0;
    }
    usageError(QStringLiteral("unknown action \"%1\"").arg(action), usage);
}

} // namespace Commands
