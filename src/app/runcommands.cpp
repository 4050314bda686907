#include "app/commandsupport.h"
#include "app/services.h"
#include "core/apperror.h"
#include "core/textedges.h"

#include <QJsonArray>
#include <QJsonDocument>

// Running prompts and listing them.
namespace Commands {

namespace {

constexpr std::chrono::seconds kUsageWait{3};

} // namespace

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
        instruction = findPrompt(co_await promptList(services, io), wanted).instruction;
    }
    const QString text = args.isEmpty() ? io.readInput({}, false) : args.join(u' ');
    if (text.trimmed().isEmpty())
        usageError(QStringLiteral("no text to work on: give TEXT or pipe it to standard input"), usage);

    // As a run in the app: the model gets the text trimmed, the answer keeps the text's edge whitespace.
    const RunResult result = co_await services.ai.run(instruction, text.trimmed());
    const QString answer = TextEdges::keep(text, result.output);
    io.out << answer;
    if (!answer.endsWith(u'\n'))
        io.out << '\n';
    io.out.flush();
    // The answer is out; the exit waits only until the run's count in the account has gone out (the database
    // acts on it without us), and never longer than a short while when the way there is slow.
    co_await services.usage.settle(kUsageWait);
    co_return 0;
}

QCoro::Task<int> promptsCommand(Services &services, Io &io, QStringList args)
{
    const bool asJson = args.removeAll(QStringLiteral("--json")) > 0;
    if (!args.isEmpty())
        usageError(QStringLiteral("prompts takes only --json"), QStringLiteral("scrivlo prompts [--json]"));
    const QList<Prompt> prompts = co_await promptList(services, io);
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

} // namespace Commands
