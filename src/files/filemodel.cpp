#include "files/filemodel.h"

#include "core/apperror.h"
#include "core/appsettings.h"
#include "core/eventlog.h"
#include "core/log.h"
#include "core/promptrunner.h"
#include "core/textformat.h"
#include "files/fileactions.h"
#include "files/fileintake.h"
#include "files/filetools.h"
#include "files/localtools.h"
#include "files/log.h"

#include <QBuffer>
#include <QSaveFile>

namespace {

const QString kPromptPrefix = QStringLiteral("prompt:");

QString removedTitle(int count, const char *what)
{
    return QStringLiteral("Removed %1 duplicate %2%3")
        .arg(count)
        .arg(QLatin1StringView(what), count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

FileModel::FileModel(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{ }

void FileModel::load(const QString &path)
{
    reset();
    auto loaded = FileIntake::load(path);
    if (auto *message = std::get_if<QString>(&loaded))
        setError(*message);
    else
        setItem(std::get<FileItem>(std::move(loaded)));
}

void FileModel::load(const QImage &image, const QString &name)
{
    reset();
    setItem(FileIntake::fromImage(image, name));
}

void FileModel::reset()
{
    cancel();
    m_extracted.reset();
    setItem(std::nullopt);
    if (m_output) {
        m_output.reset();
        Q_EMIT outputChanged();
    }
    setError(std::nullopt);
}

void FileModel::cancel()
{
    ++m_generation;
    m_parts.tools.cancel();
    setRunning(std::nullopt);
}

QList<FileAction> FileModel::actions() const
{
    return m_item ? FileActions::forKind(m_item->kind) : QList<FileAction>();
}

void FileModel::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void FileModel::closeOutput()
{
    if (!m_output)
        return;
    m_output.reset();
    Q_EMIT outputChanged();
}

void FileModel::setItem(std::optional<FileItem> item)
{
    if (!item && !m_item)
        return;
    m_item = std::move(item);
    Q_EMIT itemChanged();
}

void FileModel::setRunning(std::optional<QString> running)
{
    if (running == m_running)
        return;
    m_running = std::move(running);
    Q_EMIT runningChanged();
}

void FileModel::setOutput(FileOutput output, QString title)
{
    m_output = std::move(output);
    m_outputTitle = std::move(title);
    Q_EMIT outputChanged();
}

void FileModel::finish(quint64 generation, std::optional<QString> failure)
{
    if (generation != m_generation)
        return; // cancelled, or another file came meanwhile
    if (failure)
        setError(failure);
    setRunning(std::nullopt);
}

QCoro::Task<> FileModel::perform(FileAction action)
{
    if (!m_item || m_running)
        co_return;
    setError(std::nullopt);
    setRunning(action.id);
    const quint64 generation = m_generation;
    std::optional<QString> failure;
    try {
        co_await performAction(action, generation);
    } catch (const FileTools::Cancelled &) {
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    finish(generation, failure);
}

QCoro::Task<> FileModel::run(Prompt prompt)
{
    if (!m_item || m_running)
        co_return;
    setError(std::nullopt);
    setRunning(kPromptPrefix + prompt.id);
    const quint64 generation = m_generation;
    std::optional<QString> failure;
    try {
        // Made before the call: GCC 12 destroys temporaries made inside co_await twice.
        const QString key = prompt.templateKey.value_or(QStringLiteral("custom"));
        co_await runAI(prompt.instruction, prompt.title, key, generation);
    } catch (const FileTools::Cancelled &) {
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    finish(generation, failure);
}

QCoro::Task<> FileModel::performAction(FileAction action, quint64 generation)
{
    const FileItem item = *m_item;
    const QString base = item.baseName();
    const QString extension = item.extension();
    const QString text = item.text.value_or(QString());
    const QString &id = action.id;
    const auto done = [&](FileOutput output, QString title) {
        if (generation == m_generation)
            setOutput(std::move(output), std::move(title));
    };

    if (id == u"ocr" || id == u"extract") {
        const QString source = co_await sourceText();
        done(FileOutput::ofText(source, base + QStringLiteral(".txt"), true), action.title);
    } else if (id == u"removeBG") {
        if (item.image.isNull())
            co_return;
        const QImage cut = co_await m_parts.tools.removeBackground(item.image);
        done(FileOutput::ofImage(cut, base + QStringLiteral(" (no background).png")), action.title);
    } else if (id == u"stats") {
        const QString source = co_await sourceText();
        done(FileOutput::ofText(LocalTools::stats(source), std::nullopt, true), action.title);
    } else if (id == u"dedupe") {
        const auto result = LocalTools::removeDuplicateLines(text);
        done(FileOutput::ofText(result.text,
                                base + QStringLiteral(" (deduped).")
                                    + (extension.isEmpty() ? QStringLiteral("txt") : extension),
                                false),
             removedTitle(result.removed, "line"));
    } else if (id == u"sort") {
        done(FileOutput::ofText(LocalTools::sortLines(text),
                                base + QStringLiteral(" (sorted).")
                                    + (extension.isEmpty() ? QStringLiteral("txt") : extension),
                                false),
             action.title);
    } else if (id == u"csvDedupe") {
        const auto result = LocalTools::csvRemoveDuplicateRows(text);
        done(FileOutput::ofText(result.text, base + QStringLiteral(" (deduped).csv"), false),
             removedTitle(result.removed, "row"));
    } else if (id == u"csvToJSON") {
        done(FileOutput::ofText(QString::fromUtf8(LocalTools::csvToJSON(text)), base + QStringLiteral(".json"), false),
             action.title);
    } else if (id == u"jsonPretty" || id == u"jsonMinify") {
        const bool pretty = id == u"jsonPretty";
        done(FileOutput::ofText(QString::fromUtf8(LocalTools::jsonFormatted(text.toUtf8(), pretty)),
                                pretty ? item.name : base + QStringLiteral(".min.json"), false),
             action.title);
    } else if (id == u"jsonToCSV") {
        done(FileOutput::ofText(QString::fromUtf8(LocalTools::jsonToCSV(text.toUtf8())), base + QStringLiteral(".csv"),
                                false),
             action.title);
    } else if (const auto instruction = FileActions::aiInstruction(id)) {
        co_await runAI(*instruction, action.title, id, generation);
    }
}

QCoro::Task<QString> FileModel::sourceText()
{
    // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the cache.
    if (m_extracted)
        co_return QString(*m_extracted);
    if (!m_item)
        throw AppError::message(QStringLiteral("Nothing to work with."));
    const FileItem item = *m_item;
    const quint64 generation = m_generation;
    QString text;
    if (item.kind == FileItem::Kind::Pdf) {
        if (item.path.isEmpty())
            throw AppError::message(QStringLiteral("Couldn't open that PDF."));
        text = co_await m_parts.tools.pdfText(item.path);
    } else if (item.kind == FileItem::Kind::Image) {
        if (item.image.isNull())
            throw AppError::message(QStringLiteral("Couldn't read that image."));
        text = co_await m_parts.tools.recognizeText(item.image);
    } else {
        text = item.text.value_or(QString());
    }
    if (text.trimmed().isEmpty())
        throw AppError::message(QStringLiteral("This file has no text to work with."));
    if (generation == m_generation)
        m_extracted = text; // for this file only
    co_return text;
}

QCoro::Task<> FileModel::runAI(QString instruction, QString title, QString key, quint64 generation)
{
    QString text = co_await sourceText();
    QString note;
    if (text.size() > maxAiCharacters) {
        text.truncate(maxAiCharacters);
        note = QStringLiteral(" (first part of the file)");
    }
    const RunResult result = co_await m_parts.ai.run(instruction, text);
    if (generation != m_generation)
        co_return;
    const QString base = m_item ? m_item->baseName() : QStringLiteral("Scrivlo");
    setOutput(FileOutput::ofText(result.output, base + QStringLiteral(" (") + title + QStringLiteral(").txt"), true),
              title + note);
    m_parts.events.log(QStringLiteral("prompt_run"),
                       {{QStringLiteral("prompt"), key},
                        {QStringLiteral("source"), QStringLiteral("file")},
                        {QStringLiteral("provider"), m_parts.settings.providerId()},
                        {QStringLiteral("tokens"), result.tokens},
                        {QStringLiteral("seconds_saved"), result.secondsSaved}});
}

QList<std::pair<QString, QByteArray>> FileModel::outputClipboardFormats(const QString &fontFamily) const
{
    if (!m_output)
        return {};
    if (m_output->isImage())
        return {{QStringLiteral("image/png"), FileIntake::pngData(m_output->image)}};
    if (m_output->prose)
        return TextFormat::clipboardFormats(m_output->text, fontFamily);
    return {{QStringLiteral("text/plain"), m_output->text.toUtf8()}};
}

std::optional<QString> FileModel::outputTypedText() const
{
    if (!m_output || m_output->isImage())
        return std::nullopt;
    return m_output->prose ? TextFormat::plain(m_output->text) : m_output->text;
}

QString FileModel::outputSaveName() const
{
    if (!m_output)
        return {};
    return m_output->fileName.value_or(QStringLiteral("Scrivlo result.txt"));
}

QByteArray FileModel::outputSaveData() const
{
    if (!m_output)
        return {};
    if (m_output->isImage())
        return FileIntake::pngData(m_output->image);
    if (m_output->prose)
        return (TextFormat::plain(m_output->text) + u'\n').toUtf8();
    return m_output->text.toUtf8();
}

bool FileModel::saveOutput(const QString &path)
{
    const QByteArray data = outputSaveData();
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qCInfo(lcFiles).noquote() << "Saving a result failed:" << file.errorString();
        setError(QStringLiteral("Couldn't save the file."));
        return false;
    }
    return true;
}
