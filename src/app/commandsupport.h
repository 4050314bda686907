#pragma once

#include "app/commands.h"
#include "core/prompt.h"
#include "core/provider.h"

#include <QMap>

// What the commands share: parsing of their arguments and the prompt list they run from.
namespace Commands {

extern const QString kProviderNames;

[[noreturn]] void usageError(const QString &message, const QString &usage);
// A provider by raw value; with ownKeyOnly, the hosted one is a usage error too.
Provider parseProvider(const QString &name, const QString &usage, bool ownKeyOnly = false);
// "--name VALUE" pairs after the command; anything else is a usage error.
QMap<QString, QString> options(const QStringList &args, const QStringList &known, const QString &usage);
// A 1-based position, a template key or a title (case-insensitive); AppError when there is none.
Prompt findPrompt(const QList<Prompt> &prompts, const QString &wanted);
// The account's prompts, synced; the defaults when nobody is signed in. When the sync fails and prompts
// are cached, those are used with a warning on `io.err`.
QCoro::Task<QList<Prompt>> promptList(Services &services, Io &io);

QCoro::Task<int> runCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> promptsCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> statsCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> accountCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> providerCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> modelCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> settingsCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> keyCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> updateCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> backendCommand(Services &services, Io &io, QStringList args);
QCoro::Task<int> fileCommand(Services &services, Io &io, QStringList args);

} // namespace Commands
