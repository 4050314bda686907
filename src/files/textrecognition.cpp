// Text recognition with Tesseract, and the grouping of its lines into paragraphs.
#include "core/apperror.h"
#include "files/localtools.h"
#include "files/reflow.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <variant>

namespace LocalTools {

namespace {

QString noTextMessage()
{
    return QStringLiteral("No text found in this image.");
}

// English always, and the language of the user's locale when its data is installed.
QByteArray languages(tesseract::TessBaseAPI &api)
{
    std::vector<std::string> installed;
    api.GetAvailableLanguagesAsVector(&installed);
    QByteArray chosen = "eng";
    const QString own = QLocale::languageToCode(QLocale().language(), QLocale::ISO639Part2T);
    if (own != u"eng" && std::find(installed.begin(), installed.end(), own.toStdString()) != installed.end())
        chosen = own.toLatin1() + "+eng";
    return chosen;
}

// Pixels Tesseract reads: 8-bit grey or 24-bit colour, with transparency laid over white as a viewer shows it.
QImage tesseractPixels(const QImage &image)
{
    if (image.isGrayscale() && !image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace

QList<OCRLine> recognizeLines(const QImage &image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw AppError::message(QStringLiteral("Couldn't read that image."));
    const QImage pixels = tesseractPixels(image);

    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        throw AppError::message(QStringLiteral("Text recognition needs Tesseract's English data (the "
                                               "tesseract-ocr-eng package)."));
    const QByteArray chosen = languages(api);
    if (chosen != "eng")
        api.Init(nullptr, chosen.constData(), tesseract::OEM_LSTM_ONLY);
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(pixels.constBits(), pixels.width(), pixels.height(), pixels.depth() / 8, int(pixels.bytesPerLine()));
    const int dpi = qRound(pixels.dotsPerMeterX() * 0.0254);
    api.SetSourceResolution(dpi >= 70 ? dpi : 70);
    if (api.Recognize(nullptr) != 0)
        throw AppError::message(noTextMessage());

    QList<OCRLine> lines;
    const double width = pixels.width();
    const double height = pixels.height();
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return lines;
    do {
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            continue;
        // Tesseract counts from the top left in pixels; the grouping expects 0…1 from the bottom left.
        const QRectF box(left / width, 1.0 - bottom / height, (right - left) / width, (bottom - top) / height);
        lines.append({QString::fromUtf8(text.get()).trimmed(), box});
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

namespace {

using Recognition = std::variant<QList<OCRLine>, AppError>;

// Outside the coroutine: GCC 12 destroys a lambda's by-value captures twice when the lambda is built
// inside a coroutine, which freed the caller's image while it was still shared.
QFuture<Recognition> startRecognition(QImage image)
{
    return QtConcurrent::run([image = std::move(image)]() -> Recognition {
        try {
            return recognizeLines(image);
        } catch (const AppError &error) {
            return error;
        }
    });
}

} // namespace

QCoro::Task<QString> recognizeText(QImage image)
{
    if (image.isNull())
        throw AppError::message(QStringLiteral("Couldn't read that image."));
    // Recognition takes a second or more: a worker thread does it while the caller's event loop goes on.
    const Recognition outcome = co_await startRecognition(image);
    if (const auto *error = std::get_if<AppError>(&outcome))
        throw *error;
    const QString text = paragraphs(std::get<QList<OCRLine>>(outcome));
    if (text.isEmpty())
        throw AppError::message(noTextMessage());
    co_return text;
}

} // namespace LocalTools
