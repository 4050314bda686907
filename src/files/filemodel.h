#pragma once

#include "core/prompt.h"
#include "files/fileitem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

class AppSettings;
class EventLog;
class FileTools;
class PromptRunner;

// The one file the user gave the sidebar, what kind it is, the actions that suit it, and the result of the
// last one: an on-device tool, or an instruction for the AI model on the file's text. One action at a
// time; a new file, reset() or cancel() stops the one that runs and drops what it would have given.
class FileModel : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        AppSettings &settings;
        PromptRunner &ai;
        EventLog &events;
        FileTools &tools;
    };

    // AI actions send at most this many characters of the file's text.
    static constexpr qsizetype maxAiCharacters = 12000;

    explicit FileModel(Parts parts, QObject *parent = nullptr);

    // Reads the file at `path` as the current file; a file over 25 MB sets the error and no file.
    void load(const QString &path);
    // An image from memory (pasted, captured) as the current file.
    void load(const QImage &image, const QString &name);
    // Forgets the file, its result and its error.
    void reset();
    // Stops what runs; nothing it would have given is kept.
    void cancel();

    [[nodiscard]] const std::optional<FileItem> &item() const { return m_item; }
    // The catalogue's actions for the current file's kind; none without a file.
    [[nodiscard]] QList<FileAction> actions() const;
    // What runs: an action's id, or "prompt:" and a prompt's id.
    [[nodiscard]] const std::optional<QString> &running() const { return m_running; }
    [[nodiscard]] const std::optional<FileOutput> &output() const { return m_output; }
    [[nodiscard]] const QString &outputTitle() const { return m_outputTitle; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error);
    void closeOutput();

    // Runs one action of the catalogue on the current file; nothing while another runs.
    [[nodiscard]] QCoro::Task<> perform(FileAction action);
    // Runs one of the user's prompts on the file's text; nothing while another runs.
    [[nodiscard]] QCoro::Task<> run(Prompt prompt);

    // The result for the clipboard: PNG for an image, rich and plain forms for prose, else plain text.
    [[nodiscard]] QList<std::pair<QString, QByteArray>> outputClipboardFormats(const QString &fontFamily = {}) const;
    // The text typed into the previous application: prose made plain, other text exactly; none for an image.
    [[nodiscard]] std::optional<QString> outputTypedText() const;
    // The name a saved copy is offered under, and its bytes (prose made plain, with a final line break).
    [[nodiscard]] QString outputSaveName() const;
    [[nodiscard]] QByteArray outputSaveData() const;
    // Writes the result to `path` whole or not at all; "Couldn't save the file." when that fails.
    bool saveOutput(const QString &path);

Q_SIGNALS:
    void itemChanged();
    void runningChanged();
    void outputChanged();
    void errorChanged();

private:
    [[nodiscard]] QCoro::Task<QString> sourceText();
    [[nodiscard]] QCoro::Task<> runAI(QString instruction, QString title, QString key, quint64 generation);
    [[nodiscard]] QCoro::Task<> performAction(FileAction action, quint64 generation);
    void setItem(std::optional<FileItem> item);
    void setRunning(std::optional<QString> running);
    void setOutput(FileOutput output, QString title);
    // Ends a job: its failure becomes the error, and it no longer runs; a stale job changes nothing.
    void finish(quint64 generation, std::optional<QString> failure);

    Parts m_parts;
    std::optional<FileItem> m_item;
    std::optional<QString> m_running;
    std::optional<FileOutput> m_output;
    QString m_outputTitle;
    std::optional<QString> m_error;
    std::optional<QString> m_extracted;
    // Grows with every new file, reset and cancel: a job of an older generation changes nothing.
    quint64 m_generation = 0;
};
