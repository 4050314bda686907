#include "app/commandsupport.h"
#include "app/services.h"
#include "core/apperror.h"
#include "core/textformat.h"
#include "files/fileactions.h"
#include "files/filemodel.h"
#include "files/helperfiletools.h"

#include <QFile>
#include <QFileInfo>

// "scrivlo file": the sidebar's file actions from a shell, with the same messages.
namespace Commands {

namespace {

constexpr std::chrono::seconds kUsageWait{3};
const QString kUsage = QStringLiteral("scrivlo file ACTION FILE [-o FILE] | scrivlo file --list FILE");

QString offered(const QList<FileAction> &actions)
{
    QStringList ids;
    for (const FileAction &action : actions)
        ids << action.id;
    return ids.join(QStringLiteral(", "));
}

} // namespace

QCoro::Task<int> fileCommand(Services &services, Io &io, QStringList args)
{
    QString outputPath;
    bool list = false;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" || args[i] == u"--output") {
            if (i + 1 >= args.size())
                usageError(QStringLiteral("-o needs a file name"), kUsage);
            outputPath = args[++i];
        } else if (args[i] == u"--list") {
            list = true;
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != (list ? 1 : 2))
        usageError(list ? QStringLiteral("--list takes one file") : QStringLiteral("name an action and a file"),
                   kUsage);
    const QString path = positional.last();
    if (QFile file(path); !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw AppError::message(QStringLiteral("Couldn't read %1: %2")
                                    .arg(path,
                                         QFileInfo::exists(path) && !QFileInfo(path).isFile()
                                             ? QStringLiteral("it is a folder")
                                             : file.errorString()));

    HelperFileTools tools;
    FileModel model({services.settings, services.ai, services.analytics, tools});
    model.load(path);
    if (model.error())
        throw AppError::message(*model.error());
    const FileItem &item = *model.item();
    const QList<FileAction> actions = model.actions();
    if (actions.isEmpty())
        throw AppError::message(
            QStringLiteral("Scrivlo can't read this kind of file yet. Try an image, PDF, text, CSV or JSON file."));
    if (list) {
        for (const FileAction &action : actions)
            io.out << action.id << '\t' << action.title << (action.usesAI ? "\t(AI)" : "") << '\n';
        co_return 0;
    }

    const auto action = FileActions::find(item.kind, positional.first());
    if (!action)
        usageError(QStringLiteral("\"%1\" is not an action for this %2 file (choose %3)")
                       .arg(positional.first(), FileItem::kindLabel(item.kind), offered(actions)),
                   kUsage);
    if (action->id == u"removeBG" && outputPath.isEmpty())
        usageError(QStringLiteral("the result is an image: name a file with -o FILE"), kUsage);
    if (action->usesAI)
        co_await services.auth.restore();

    co_await model.perform(*action);
    if (model.error())
        throw AppError::message(*model.error());
    if (!model.output())
        throw AppError::message(QStringLiteral("Nothing to work with."));
    // A heading that says more than the action's name ("Removed 2 duplicate lines", "… (first part of the
    // file)") goes to standard error, beside the result.
    if (model.outputTitle() != action->title)
        io.err << model.outputTitle() << '\n';
    if (!outputPath.isEmpty()) {
        if (!model.saveOutput(outputPath))
            throw AppError::message(*model.error());
    } else {
        const QString text = *model.outputTypedText();
        io.out << text;
        if (!text.endsWith(u'\n'))
            io.out << '\n';
    }
    io.out.flush();
    io.err.flush();
    if (action->usesAI)
        co_await services.usage.settle(kUsageWait);
    co_return 0;
}

} // namespace Commands
