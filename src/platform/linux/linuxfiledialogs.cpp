#include "platform/linux/linuxfiledialogs.h"

#include "platform/linux/portalrequest.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include <memory>

namespace {

const QString kChooser = QStringLiteral("org.freedesktop.portal.FileChooser");

std::optional<QString> firstFile(const PortalRequest::Answer &answer)
{
    const QStringList uris = answer.results.value(QStringLiteral("uris")).toStringList();
    if (answer.response != 0 || uris.isEmpty() || !QUrl(uris.first()).isLocalFile())
        return std::nullopt;
    return QUrl(uris.first()).toLocalFile();
}

// Qt's own dialog, shown without blocking the event loop.
QCoro::Task<std::optional<QString>> qtDialog(QFileDialog::AcceptMode mode, QString suggestedName, bool pngOnly)
{
    // Deleted here once read: the answer is read after the dialog has closed.
    std::unique_ptr<QFileDialog, void (*)(QFileDialog *)> dialog(new QFileDialog,
                                                                 [](QFileDialog *d) { d->deleteLater(); });
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setDirectory(QDir::home());
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    if (pngOnly)
        dialog->setMimeTypeFilters({QStringLiteral("image/png")});
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().first();
}

} // namespace

QCoro::Task<std::optional<QString>> LinuxFileDialogs::openFile()
{
    if (co_await PortalRequest::offers(kChooser)) {
        // Arguments made before the call: GCC 12 rejects braced lists inside co_await.
        const QVariantList arguments{QString(), QStringLiteral("Choose a File")};
        const QVariantMap options{{QStringLiteral("multiple"), false}, {QStringLiteral("directory"), false}};
        const auto answer = co_await PortalRequest::call(kChooser, QStringLiteral("OpenFile"), arguments, options);
        if (answer)
            co_return firstFile(*answer);
    }
    const QString noName;
    co_return co_await qtDialog(QFileDialog::AcceptOpen, noName, false);
}

QCoro::Task<std::optional<QString>> LinuxFileDialogs::saveFile(QString suggestedName, bool pngOnly)
{
    if (co_await PortalRequest::offers(kChooser)) {
        // The suggested name carries the type; the portal is given no filter.
        const QVariantMap options{{QStringLiteral("current_name"), suggestedName}};
        const QVariantList arguments{QString(), QStringLiteral("Save")};
        const auto answer = co_await PortalRequest::call(kChooser, QStringLiteral("SaveFile"), arguments, options);
        if (answer)
            co_return firstFile(*answer);
    }
    co_return co_await qtDialog(QFileDialog::AcceptSave, suggestedName, pngOnly);
}
