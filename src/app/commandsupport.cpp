#include "app/commandsupport.h"

#include "app/services.h"
#include "core/apperror.h"
#include "core/defaultprompts.h"
#include "core/http.h"
#include "core/log.h"

#include <QCoro/QCoroSignal>

namespace {

// How long a command that has saved prompts waits for the account's list before it runs from them.
constexpr double kSyncBudgetSeconds = 3;

} // namespace

namespace Commands {

const QString kProviderNames = QStringLiteral("scrivlo, openai, anthropic, gemini or custom");

[[noreturn]] void usageError(const QString &message, const QString &usage)
{
    throw UsageError(message, usage);
}

Provider parseProvider(const QString &name, const QString &usage, bool ownKeyOnly)
{
    const auto provider = Providers::fromRawValue(name.trimmed().toLower());
    if (!provider)
        usageError(QStringLiteral("unknown provider \"%1\" (choose %2)").arg(name, kProviderNames), usage);
    if (ownKeyOnly && !Providers::needsKey(*provider))
        usageError(QStringLiteral("Scrivlo AI needs no key (choose openai, anthropic, gemini or custom)"), usage);
    return *provider;
}

// The prompt list the command line runs from: the account's prompts, synced; the defaults when nobody is
// signed in, so that an own-key user needs no account. With prompts saved on this computer, a slow account
// holds the command up for a few seconds at most: the saved ones run, with a word that they may be stale.
QCoro::Task<QList<Prompt>> promptList(Services &services, Io &io)
{
    if (!services.auth.isSignedIn())
        co_return DefaultPrompts::make();
    services.prompts.loadCache();
    const bool cached = !services.prompts.prompts().isEmpty();
    QCoro::Task<> sync = services.prompts.sync(); // under way at once
    if (cached && services.prompts.isSyncing()) {
        const auto budget = std::chrono::milliseconds(qRound64(kSyncBudgetSeconds * HTTP::timeoutScale() * 1000));
        const auto finished = co_await qCoro(&services.prompts, &PromptStore::syncFinished, budget);
        if (!finished) {
            io.err << "Your account is taking long to answer. Using the prompts saved on this computer. The list "
                      "may be out of date.\n";
            io.err.flush();
            Log::detach(std::move(sync), "Prompt sync past its budget", lcCloud()); // ends with the process
            co_return services.prompts.prompts();
        }
    }
    co_await sync;
    if (!services.prompts.errorMessage().isEmpty()) {
        // Offline, as in the app: the cached prompts still run with an own key.
        if (services.prompts.prompts().isEmpty())
            throw AppError::message(services.prompts.errorMessage());
        io.err << services.prompts.errorMessage()
               << " Using the prompts saved on this computer. The list may be out of date.\n";
        io.err.flush();
    }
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

} // namespace Commands
