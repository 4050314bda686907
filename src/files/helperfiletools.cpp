#include "files/helperfiletools.h"

#include "core/apperror.h"
#include "files/log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Recognition of a large page takes seconds, a large cut-out can take a minute; beyond this it is stuck.
constexpr auto kLongest = 10min;

// Uncompressed: the helper reads it at once, and encoding costs the agent next to nothing.
QByteArray uncompressedPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", 100))
        throw AppError::message(QStringLiteral("Couldn't read that image."));
    return bytes;
}

} // namespace

HelperFileTools::HelperFileTools(QString helper)
    : m_helper(helper.isEmpty() ? defaultHelper() : std::move(helper))
{ }

HelperFileTools::~HelperFileTools()
{
    cancel();
}

QString HelperFileTools::defaultHelper()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/scrivlo-files");
}

void HelperFileTools::cancel()
{
    if (m_running && m_running->state() != QProcess::NotRunning) {
        m_cancelled = true;
        m_running->kill();
    }
}

QCoro::Task<QByteArray> HelperFileTools::call(QString program, QStringList arguments, QByteArray input)
{
    if (!QFileInfo(program).isExecutable()) {
        qCWarning(lcFiles).noquote() << "The file tools' helper is missing:" << program;
        throw AppError::message(QStringLiteral("The file tools are not installed."));
    }
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tesseract's OpenMP threads would take every core; the helper would otherwise start itself again to
    // set this limit.
    if (!environment.contains(QStringLiteral("OMP_THREAD_LIMIT")))
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    m_running = process.get();
    m_cancelled = false;
    auto coProcess = qCoro(*process);
    if (!co_await coProcess.start(program, arguments)) {
        qCWarning(lcFiles).noquote() << "The file tools' helper did not start:" << process->errorString();
        throw AppError::message(QStringLiteral("The file tools are not installed."));
    }
    process->write(input);
    process->closeWriteChannel();
    const bool finished = co_await coProcess.waitForFinished(kLongest);
    if (m_cancelled)
        throw Cancelled();
    if (!finished) {
        process->kill();
        throw AppError::message(QStringLiteral("The file tool took too long and was stopped."));
    }
    const QByteArray output = process->readAllStandardOutput();
    const QString message = QString::fromUtf8(process->readAllStandardError()).trimmed();
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        qCInfo(lcFiles).noquote() << "The file tool" << arguments.value(0) << "failed with status"
                                  << process->exitCode();
        // The helper speaks in the user's words; a crash says nothing, and gets a sentence of its own.
        if (process->exitStatus() != QProcess::NormalExit || message.isEmpty())
            throw AppError::message(QStringLiteral("The file tool stopped unexpectedly."));
        throw AppError::message(message.section(u'\n', -1));
    }
    co_return output;
}

QCoro::Task<QString> HelperFileTools::recognizeText(QImage image)
{
    const QByteArray png = uncompressedPng(image);
    // Arguments made before the call: GCC 12 rejects braced lists inside co_await.
    const QStringList arguments{QStringLiteral("ocr"), QStringLiteral("-")};
    const QByteArray text = co_await call(m_helper, arguments, png);
    co_return QString::fromUtf8(text);
}

QCoro::Task<QImage> HelperFileTools::removeBackground(QImage image)
{
    const QByteArray png = uncompressedPng(image);
    const QStringList arguments{QStringLiteral("remove-background"), QStringLiteral("-")};
    const QByteArray result = co_await call(m_helper, arguments, png);
    QImage cut = QImage::fromData(result, "PNG");
    if (cut.isNull())
        throw AppError::message(QStringLiteral("Couldn't remove the background."));
    co_return cut;
}

QCoro::Task<QString> HelperFileTools::pdfText(QString path)
{
    // "-" would be standard input; "./-" is the file.
    if (path == u"-")
        path = QStringLiteral("./-");
    const QStringList arguments{QStringLiteral("pdf-text"), path};
    const QByteArray noInput;
    // PDFs have a helper of their own beside the first, which loads Poppler only.
    const QString pdfHelper = QFileInfo(m_helper).dir().filePath(QStringLiteral("scrivlo-pdf"));
    const QByteArray text = co_await call(pdfHelper, arguments, noInput);
    co_return QString::fromUtf8(text);
}
