#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <stdexcept>

// The file tools that need Tesseract, OpenCV or Poppler, seen from a program that must not load them:
// text recognition, background removal and PDF text. Failures the user sees are AppError messages.
class FileTools
{
public:
    // Thrown by a tool stopped with cancel(): not a failure the user needs told.
    class Cancelled : public std::runtime_error
    {
    public:
        Cancelled()
            : std::runtime_error("cancelled")
        { }
    };

    virtual ~FileTools() = default;
    // The text of the image, as paragraphs.
    [[nodiscard]] virtual QCoro::Task<QString> recognizeText(QImage image) = 0;
    // The image at full size with everything but its subject transparent.
    [[nodiscard]] virtual QCoro::Task<QImage> removeBackground(QImage image) = 0;
    // The text layer of the PDF at `path`, re-flowed into paragraphs.
    [[nodiscard]] virtual QCoro::Task<QString> pdfText(QString path) = 0;
    // Stops the tool that is running, whose task then throws Cancelled.
    virtual void cancel() = 0;
};
