#pragma once

#include "files/filetools.h"

#include <QPointer>
#include <QProcess>

// The heavy file tools run in helpers (scrivlo-files, and scrivlo-pdf beside it for PDFs), a child process
// per call: the agent never loads Tesseract, OpenCV or Poppler, a crash or a runaway allocation in them ends
// only the helper, and a cancelled call is the helper killed. Images go to it as PNG on standard input; results come
// back on standard output and messages on standard error, in the user's words.
class HelperFileTools : public FileTools
{
public:
    // `helper` is the scrivlo-files program; by default the one beside this program.
    explicit HelperFileTools(QString helper = {});
    ~HelperFileTools() override;

    [[nodiscard]] QCoro::Task<QString> recognizeText(QImage image) override;
    [[nodiscard]] QCoro::Task<QImage> removeBackground(QImage image) override;
    [[nodiscard]] QCoro::Task<QString> pdfText(QString path) override;
    void cancel() override;

    [[nodiscard]] const QString &helper() const { return m_helper; }
    // The helper beside the running program.
    [[nodiscard]] static QString defaultHelper();

private:
    // Runs `program` with `arguments` and `input` on standard input; its standard output, or AppError.
    [[nodiscard]] QCoro::Task<QByteArray> call(QString program, QStringList arguments, QByteArray input);

    QString m_helper;
    QPointer<QProcess> m_running;
    bool m_cancelled = false;
};
