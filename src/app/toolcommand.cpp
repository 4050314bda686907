#include "app/toolcommand.h"

#include "cloud/keychain.h"
#include "core/apperror.h"
#include "core/appsettings.h"
#include "files/jsontext.h"
#include "files/localtools.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <vector>

// The program this file is built into: scrivlo, or one of the helpers that run the heavy tools.
#ifndef SCRIVLO_TOOL_PROGRAM
#define SCRIVLO_TOOL_PROGRAM "scrivlo"
#endif

namespace ToolCommand {

namespace {

enum ExitStatus { Ok = 0, Failure = 1, Usage = 2 };

const QString kUsage = QStringLiteral("scrivlo tool NAME [FILE] [-o FILE]");

struct Tool
{
    const char *name;
    const char *summary;
};

constexpr Tool kTools[] = {
    {"ocr", "the text of an image, as paragraphs"},
    {"remove-background", "the image with its background transparent, as PNG"},
    {"pdf-text", "the text of a PDF, re-flowed into paragraphs"},
    {"stats", "words, characters, lines and reading time"},
    {"dedupe-lines", "the text without repeated lines"},
    {"sort-lines", "the non-blank lines, sorted as file names are"},
    {"dedupe-csv", "the CSV without repeated rows"},
    {"csv-to-json", "a JSON list with one object per row"},
    {"json-pretty", "the JSON indented, keys sorted"},
    {"json-compact", "the JSON on one line"},
    {"json-to-csv", "the CSV of a JSON list of objects"},
};

// Where the result goes: standard output, or the -o file, replaced only once the whole result is written.
class Output
{
public:
    explicit Output(const QString &path)
    {
        if (path.isEmpty()) {
            m_device.reset(new QFile);
            static_cast<QFile *>(m_device.get())->open(stdout, QIODevice::WriteOnly);
        } else {
            auto *file = new QSaveFile(path);
            m_device.reset(file);
            if (!file->open(QIODevice::WriteOnly))
                throw AppError::message(QStringLiteral("Couldn't write %1: %2").arg(path, file->errorString()));
        }
        m_toFile = !path.isEmpty();
        m_path = path;
    }

    void write(std::string_view bytes)
    {
        if (m_device->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            m_failed = true;
        if (!bytes.empty())
            m_lastNewline = bytes.back() == '\n';
    }

    void write(const QByteArray &bytes) { write(std::string_view(bytes.constData(), std::size_t(bytes.size()))); }

    // A terminal or a pipe gets text that ends with a line break; a file gets the result exactly.
    void finishText()
    {
        if (!m_toFile && !m_lastNewline)
            write(std::string_view("\n"));
        finish();
    }

    void finish()
    {
        bool done = !m_failed;
        if (auto *file = qobject_cast<QSaveFile *>(m_device.get()))
            done = done && file->commit();
        else
            done = done && static_cast<QFile *>(m_device.get())->flush();
        if (!done)
            throw AppError::message(m_toFile ? QStringLiteral("Couldn't write %1.").arg(m_path)
                                             : QStringLiteral("Couldn't write the result."));
    }

    [[nodiscard]] bool toTerminal() const { return !m_toFile && isatty(STDOUT_FILENO); }

private:
    std::unique_ptr<QIODevice> m_device;
    QString m_path;
    bool m_toFile = false;
    bool m_failed = false;
    bool m_lastNewline = false;
};

QByteArray readInput(const QString &path)
{
    QFile file(path);
    const bool opened = path.isEmpty() ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    const QString source = path.isEmpty() ? QStringLiteral("standard input") : path;
    if (!opened)
        throw AppError::message(QStringLiteral("Couldn't read %1: %2").arg(source, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError::message(QStringLiteral("Couldn't read %1: %2").arg(source, file.errorString()));
    return bytes;
}

#ifdef SCRIVLO_VISION_TOOLS
QImage readImage(const QByteArray &bytes)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw AppError::message(QStringLiteral("Couldn't read that image."));
    return image;
}

// Runs an asynchronous tool to its end on an event loop of its own.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    auto done = task.then(
        [&](T value) {
            result = std::move(value);
            QCoreApplication::quit();
        },
        [&](const std::exception &) {
            failure = std::current_exception();
            QCoreApplication::quit();
        });
    if (!done.isReady())
        QCoreApplication::exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}
#endif

void runTool(const QString &name, const QString &inputPath, Output &output, QTextStream &err)
{
    const auto sink = [&output](std::string_view piece) { output.write(piece); };
    if (name == u"json-pretty" || name == u"json-compact") {
        JsonText::format(readInput(inputPath), name == u"json-pretty", sink);
        output.finishText();
    } else if (name == u"json-to-csv") {
        JsonText::toCsv(readInput(inputPath), sink);
        output.finishText();
#ifdef SCRIVLO_VISION_TOOLS
    } else if (name == u"ocr") {
        output.write(await(LocalTools::recognizeText(readImage(readInput(inputPath)))).toUtf8());
        output.finishText();
    } else if (name == u"remove-background") {
        if (output.toTerminal())
            throw AppError::message(
                QStringLiteral("The result is a PNG image: name a file with -o FILE, or redirect standard output."));
        const QImage image = readImage(readInput(inputPath));
        // The model the user chose in the settings (SCRIVLO_SEGMENTATION_MODEL wins over it).
        Keychain unusedSecrets;
        const AppSettings settings(unusedSecrets);
        const QImage cut
            = await(LocalTools::removeBackground(image, LocalTools::segmentationModel(settings.segmentationModel())));
        const QByteArray png = LocalTools::pngData(cut);
        if (png.isEmpty())
            throw AppError::message(QStringLiteral("Couldn't remove the background."));
        output.write(png);
        output.finish();
#endif
#ifdef SCRIVLO_PDF_TOOLS
    } else if (name == u"pdf-text") {
        const QString text
            = inputPath.isEmpty() ? LocalTools::pdfTextOfData(readInput(inputPath)) : LocalTools::pdfText(inputPath);
        output.write(text.toUtf8());
        output.finishText();
#endif
    } else {
        const QString text = QString::fromUtf8(readInput(inputPath));
        if (name == u"stats") {
            output.write(LocalTools::stats(text).toUtf8());
        } else if (name == u"sort-lines") {
            output.write(LocalTools::sortLines(text).toUtf8());
        } else if (name == u"csv-to-json") {
            output.write(LocalTools::csvToJSON(text));
        } else {
            const bool csv = name == u"dedupe-csv";
            const LocalTools::Deduplicated result
                = csv ? LocalTools::csvRemoveDuplicateRows(text) : LocalTools::removeDuplicateLines(text);
            output.write(result.text.toUtf8());
            // The heading the app shows over the result.
            err << "Removed " << result.removed << (csv ? " duplicate row" : " duplicate line")
                << (result.removed == 1 ? "" : "s") << '\n';
        }
        output.finishText();
    }
}

// Text recognition and background removal load Tesseract and OpenCV, PDF text Poppler: tens of MiB that the
// agent must not carry. They run in programs of their own beside this one, one per library family, so that
// each loads only what its tools need. The program for `name`, or none for the tools every program runs.
QString helperFor(const QString &name)
{
    if (name == u"ocr" || name == u"remove-background")
        return QStringLiteral("scrivlo-files");
    if (name == u"pdf-text")
        return QStringLiteral("scrivlo-pdf");
    return {};
}

int runInHelper(const QString &program, char **argv, const QStringList &args, QTextStream &err)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString helper
        = QFileInfo(self.isEmpty() ? QString::fromLocal8Bit(argv[0]) : self).absolutePath() + u'/' + program;
    std::vector<QByteArray> words{QFile::encodeName(helper)};
    for (const QString &arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char *> pointers;
    for (QByteArray &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    // The helper's recognition threads: set here, the helper need not start itself again to get the limit.
    if (!std::getenv("OMP_THREAD_LIMIT"))
        setenv("OMP_THREAD_LIMIT", "1", 1);
    execv(pointers.front(), pointers.data());
    err << "scrivlo: the file tools are not installed (" << helper << " is missing)\n";
    return Failure;
}

} // namespace

QString help()
{
    QString text = QStringLiteral("  tool NAME [FILE] [-o FILE]\n"
                                  "      Run an on-device file tool on FILE, or on standard input, and print the\n"
                                  "      result (or write it to the -o file). NAME is one of:\n");
    for (const Tool &tool : kTools)
        text += QStringLiteral("        %1%2\n")
                    .arg(QLatin1StringView(tool.name), -19)
                    .arg(QLatin1StringView(tool.summary));
    return text;
}

int run(int argc, char **argv, const QStringList &args)
{
    QTextStream err(stderr);
    QString name;
    QString input;
    QString outputPath;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o" || args[i] == u"--output") {
            if (i + 1 >= args.size()) {
                err << "scrivlo: -o needs a file name\nUsage: " << kUsage << '\n';
                return Usage;
            }
            outputPath = args[++i];
        } else {
            positional << args[i];
        }
    }
    const bool known = !positional.isEmpty()
        && std::any_of(std::begin(kTools), std::end(kTools),
                       [&](const Tool &tool) { return positional.first() == QLatin1StringView(tool.name); });
    if (!known || positional.size() > 2) {
        err << "scrivlo: "
            << (positional.isEmpty() ? QStringLiteral("name a tool")
                    : !known         ? QStringLiteral("unknown tool \"%1\"").arg(positional.first())
                                     : QStringLiteral("one input file at most"))
            << "\nUsage: " << kUsage << '\n'
            << help();
        return Usage;
    }
    name = positional.first();
    input = positional.value(1);
    if (input == u"-")
        input.clear();
    if (const QString helper = helperFor(name); !helper.isEmpty() && helper != QLatin1StringView(SCRIVLO_TOOL_PROGRAM))
        return runInHelper(helper, argv, args, err);

    QCoreApplication app(argc, argv);
    try {
        Output output(outputPath);
        runTool(name, input, output, err);
        return Ok;
    } catch (const std::exception &error) {
        err << describeError(error) << '\n';
        return Failure;
    }
}

} // namespace ToolCommand
