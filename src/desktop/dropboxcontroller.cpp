#include "desktop/dropboxcontroller.h"

#include "cloud/promptstore.h"
#include "core/log.h"
#include "core/textformat.h"
#include "desktop/textbridge.h"
#include "files/fileintake.h"
#include "files/filemodel.h"
#include "platform/clipboardaccess.h"
#include "platform/filedialogs.h"
#include "platform/screenshotpicker.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QLocale>

using namespace std::chrono_literals;

namespace {

const QString kPromptPrefix = QStringLiteral("prompt:");
constexpr auto kClipboardWatch = 1s;

} // namespace

DropBoxController::DropBoxController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_actions(m_parts.files)
{
    for (QTimer *timer : {&m_copiedTimer, &m_insertedTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(flagMilliseconds);
    }
    connect(&m_copiedTimer, &QTimer::timeout, this, &DropBoxController::copiedChanged);
    connect(&m_insertedTimer, &QTimer::timeout, this, &DropBoxController::insertedChanged);
    FileModel &files = m_parts.files;
    connect(&files, &FileModel::itemChanged, this, [this] {
        ++m_fileGeneration;
        Q_EMIT fileChanged();
        Q_EMIT promptsOfferChanged();
    });
    connect(&files, &FileModel::runningChanged, this, &DropBoxController::runningChanged);
    connect(&files, &FileModel::errorChanged, this, &DropBoxController::errorChanged);
    connect(&files, &FileModel::outputChanged, this, [this] {
        ++m_outputGeneration;
        Q_EMIT outputChanged();
    });
    connect(&m_parts.prompts, &PromptStore::promptsChanged, this, &DropBoxController::promptsOfferChanged);
    // Whether "Paste" is offered follows the clipboard: its change counter is cheap to read, the formats are
    // asked for only after a change.
    m_clipboardWatch.setInterval(kClipboardWatch);
    connect(&m_clipboardWatch, &QTimer::timeout, this, [this] {
        if (m_parts.clipboard.changeCount() != m_seenClipboard)
            refreshPaste();
    });
    m_clipboardWatch.start();
}

bool DropBoxController::hasFile() const
{
    return m_parts.files.item().has_value();
}

QString DropBoxController::fileName() const
{
    const auto &item = m_parts.files.item();
    return item ? item->name : QString();
}

QString DropBoxController::fileDetail() const
{
    const auto &item = m_parts.files.item();
    if (!item)
        return {};
    // Decimal units, as file managers show sizes.
    return FileItem::kindLabel(item->kind) + QStringLiteral(" · ")
        + QLocale().formattedDataSize(item->byteSize, 1, QLocale::DataSizeSIFormat);
}

bool DropBoxController::fileHasImage() const
{
    const auto &item = m_parts.files.item();
    return item && !item->image.isNull();
}

QUrl DropBoxController::thumbnail() const
{
    return hasFile() ? QUrl(QStringLiteral("image://files/item/%1").arg(m_fileGeneration)) : QUrl();
}

bool DropBoxController::readable() const
{
    return !m_parts.files.actions().isEmpty();
}

bool DropBoxController::busy() const
{
    return m_parts.files.running().has_value();
}

bool DropBoxController::promptRunning() const
{
    const auto &running = m_parts.files.running();
    return running && running->startsWith(kPromptPrefix);
}

bool DropBoxController::offersPrompts() const
{
    return readable() && !m_parts.prompts.prompts().isEmpty();
}

QString DropBoxController::error() const
{
    return m_parts.files.error().value_or(QString());
}

bool DropBoxController::hasOutput() const
{
    return m_parts.files.output().has_value();
}

QString DropBoxController::outputTitle() const
{
    return hasOutput() ? m_parts.files.outputTitle() : QString();
}

bool DropBoxController::outputIsImage() const
{
    const auto &output = m_parts.files.output();
    return output && output->isImage();
}

bool DropBoxController::outputIsProse() const
{
    const auto &output = m_parts.files.output();
    return output && !output->isImage() && output->prose;
}

QString DropBoxController::outputText() const
{
    const auto &output = m_parts.files.output();
    if (!output || output->isImage())
        return {};
    return output->prose ? TextFormat::display(output->text) : output->text;
}

QUrl DropBoxController::outputImage() const
{
    return outputIsImage() ? QUrl(QStringLiteral("image://files/output/%1").arg(m_outputGeneration)) : QUrl();
}

QString DropBoxController::copyLabel() const
{
    return copied() ? QStringLiteral("Copied") : QStringLiteral("Copy");
}

QString DropBoxController::copySymbol() const
{
    return copied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

QString DropBoxController::insertLabel() const
{
    return inserted() ? QStringLiteral("Inserted") : QStringLiteral("Insert");
}

void DropBoxController::takeScreenshot()
{
    Log::detach(screenshot(), "Taking a screenshot", lcDesktop());
}

QCoro::Task<> DropBoxController::screenshot()
{
    // The sidebar leaves the picture first.
    if (m_parts.hideSidebar)
        m_parts.hideSidebar();
    QTimer delay; // precise: a coarse timer may fire early, with the sidebar still on the screen
    delay.setTimerType(Qt::PreciseTimer);
    delay.setSingleShot(true);
    delay.start(screenshotDelayMilliseconds);
    co_await delay;
    const ScreenshotPicker::Capture capture = co_await m_parts.picker.pick();
    if (m_parts.showSidebar)
        m_parts.showSidebar(QStringLiteral("screenshot"));
    if (!capture.started) {
        m_parts.files.setError(QStringLiteral("Couldn't start the screenshot tool."));
        co_return;
    }
    if (capture.image.isNull())
        co_return; // cancelled: nothing changes
    // Kept in the temporary folder, as the desktop's own tools do.
    const QString kept
        = QDir::temp().filePath(QStringLiteral("Scrivlo screenshot %1.png").arg(QDateTime::currentSecsSinceEpoch()));
    if (!capture.image.save(kept, "PNG"))
        qCInfo(lcDesktop) << "The screenshot was not kept in the temporary folder.";
    m_parts.files.load(capture.image, QStringLiteral("Screenshot.png"));
}

void DropBoxController::chooseFile()
{
    Log::detach(choose(), "Choosing a file", lcDesktop());
}

QCoro::Task<> DropBoxController::choose()
{
    const std::optional<QString> path = co_await m_parts.dialogs.openFile();
    if (path)
        m_parts.files.load(*path);
}

void DropBoxController::paste()
{
    const QImage image = FileIntake::decodeImage(m_parts.clipboard.imageBytes());
    if (!image.isNull())
        m_parts.files.load(image, QStringLiteral("Pasted image.png"));
}

bool DropBoxController::handleDrop(const QList<QUrl> &urls, const QByteArray &imageBytes)
{
    if (!urls.isEmpty()) {
        if (!urls.first().isLocalFile())
            return false;
        m_parts.files.load(urls.first().toLocalFile());
        return true;
    }
    if (imageBytes.isEmpty())
        return false;
    // An image that does not decode leaves the box as it was.
    if (const QImage image = FileIntake::decodeImage(imageBytes); !image.isNull())
        m_parts.files.load(image, QStringLiteral("Image.png"));
    return true;
}

void DropBoxController::removeFile()
{
    m_parts.files.reset();
}

void DropBoxController::refreshPaste()
{
    m_seenClipboard = m_parts.clipboard.changeCount();
    const bool can = m_parts.clipboard.hasImage();
    if (can == m_canPaste)
        return;
    m_canPaste = can;
    Q_EMIT canPasteChanged();
}

void DropBoxController::perform(const QString &actionId)
{
    for (const FileAction &action : m_parts.files.actions())
        if (action.id == actionId)
            return Log::detach(m_parts.files.perform(action), "A file action", lcDesktop());
}

void DropBoxController::runPrompt(const QString &promptId)
{
    for (const Prompt &prompt : m_parts.prompts.prompts())
        if (prompt.id == promptId)
            return Log::detach(m_parts.files.run(prompt), "A prompt on a file", lcDesktop());
}

void DropBoxController::cancel()
{
    m_parts.files.cancel();
}

void DropBoxController::flash(QTimer &timer, void (DropBoxController::*changed)())
{
    if (timer.isActive())
        return; // quick clicks keep the first one's 1.4 s
    timer.start();
    Q_EMIT(this->*changed)();
}

void DropBoxController::copy()
{
    const auto formats
        = m_parts.files.outputClipboardFormats(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    if (formats.isEmpty())
        return;
    Log::detach(m_parts.clipboard.restore(ClipboardSnapshot{formats}), "Copying a file result", lcDesktop());
    flash(m_copiedTimer, &DropBoxController::copiedChanged);
}

void DropBoxController::insert()
{
    Log::detach(
        [](DropBoxController *self) -> QCoro::Task<> {
            if (co_await self->insertOutput())
                self->flash(self->m_insertedTimer, &DropBoxController::insertedChanged);
        }(this),
        "Inserting a file result", lcDesktop());
}

QCoro::Task<bool> DropBoxController::insertOutput()
{
    const std::optional<QString> text = m_parts.files.outputTypedText();
    if (!text)
        co_return false;
    QCoro::Task<TextBridge::Paste> pasting = m_parts.bridge.replaceSelection(*text); // made first, as above
    const TextBridge::Paste pasted = co_await pasting;
    co_return pasted == TextBridge::Paste::Taken;
}

void DropBoxController::save()
{
    Log::detach(saveOutput(), "Saving a file result", lcDesktop());
}

QCoro::Task<> DropBoxController::saveOutput()
{
    if (!m_parts.files.output())
        co_return;
    const bool image = m_parts.files.output()->isImage();
    // Arguments made before the call: GCC 12 destroys temporaries made inside co_await twice.
    const QString name = m_parts.files.outputSaveName();
    QCoro::Task<std::optional<QString>> asking = m_parts.dialogs.saveFile(name, image);
    const std::optional<QString> path = co_await asking;
    if (path)
        m_parts.files.saveOutput(*path);
}

void DropBoxController::closeOutput()
{
    m_parts.files.closeOutput();
}
