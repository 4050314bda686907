// Background removal: GrabCut from OpenCV seeded from the border and a centred subject box, or a
// U²-Net-style ONNX segmenter through OpenCV's DNN module when the user names one.
#include "core/apperror.h"
#include "files/localtools.h"
#include "files/log.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <variant>

namespace LocalTools {

namespace {

// GrabCut's cost grows with the pixels: it works on a copy at most this long, the mask is scaled back.
constexpr int kWorkingSide = 480;
// U²-Net's input side.
constexpr int kModelSide = 320;
// A mask covering less than this share of the image, or more than the larger share of the subject box, is
// no clear subject.
constexpr double kLeastSubject = 0.005;
constexpr double kMostSubject = 0.97;

QString noSubjectText()
{
    return QStringLiteral("Couldn't find a clear subject to cut out.");
}

// A view of the image's pixels as OpenCV's BGR, without the alpha channel.
cv::Mat bgrOf(const QImage &argb)
{
    const cv::Mat bgra(argb.height(), argb.width(), CV_8UC4, const_cast<uchar *>(argb.constBits()),
                       std::size_t(argb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR); // ARGB32 is B, G, R, A in memory on little-endian machines
    return bgr;
}

// The subject's probability (0…1, float) at the working size, by GrabCut; `boxShare` is the share of the
// image inside the subject box, the most a subject can cover.
cv::Mat grabCutMask(const cv::Mat &bgr, double &boxShare)
{
    cv::Mat mask;
    const cv::Rect box(std::max(1, bgr.cols / 20), std::max(1, bgr.rows / 20),
                       bgr.cols - 2 * std::max(1, bgr.cols / 20), bgr.rows - 2 * std::max(1, bgr.rows / 20));
    boxShare = double(box.area()) / double(bgr.total());
    cv::Mat background, foreground;
    cv::grabCut(bgr, mask, box, background, foreground, 5, cv::GC_INIT_WITH_RECT);
    cv::Mat subject = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    // Specks off, pinholes closed.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
    cv::morphologyEx(subject, subject, cv::MORPH_OPEN, kernel);
    cv::morphologyEx(subject, subject, cv::MORPH_CLOSE, kernel);
    cv::Mat probability;
    subject.convertTo(probability, CV_32F, 1.0 / 255);
    return probability;
}

// The subject's probability (0…1, float) at the model's size, by the ONNX segmenter at `modelPath`.
cv::Mat modelMask(const cv::Mat &bgr, const QString &modelPath)
{
    // OpenCV logs the importer's complaints on standard error; the user gets one sentence instead.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::dnn::Net net;
    try {
        net = cv::dnn::readNetFromONNX(QFileInfo(modelPath).absoluteFilePath().toStdString());
    } catch (const cv::Exception &error) {
        qCDebug(lcFiles, "The segmentation model could not be read: %s", error.what());
        net = {};
    }
    if (net.empty())
        throw AppError::message(QStringLiteral("Couldn't load the segmentation model %1.").arg(modelPath));
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::resize(rgb, rgb, cv::Size(kModelSide, kModelSide), 0, 0, cv::INTER_AREA);
    rgb.convertTo(rgb, CV_32FC3, 1.0 / 255);
    // ImageNet's mean and spread, as U²-Net was trained.
    cv::subtract(rgb, cv::Scalar(0.485, 0.456, 0.406), rgb);
    cv::divide(rgb, cv::Scalar(0.229, 0.224, 0.225), rgb);
    net.setInput(cv::dnn::blobFromImage(rgb));
    cv::Mat output;
    try {
        output = net.forward();
    } catch (const cv::Exception &) {
        throw AppError::message(QStringLiteral("Couldn't remove the background."));
    }
    if (output.dims != 4 || output.size[2] < 1 || output.size[3] < 1)
        throw AppError::message(QStringLiteral("Couldn't remove the background."));
    cv::Mat first(output.size[2], output.size[3], CV_32F, output.ptr<float>(0, 0));
    double least = 0, most = 0;
    cv::minMaxLoc(first, &least, &most);
    cv::Mat probability;
    if (most - least < 1e-6)
        return cv::Mat::zeros(first.size(), CV_32F);
    first.convertTo(probability, CV_32F, 1.0 / (most - least), -least / (most - least));
    return probability;
}

} // namespace

QString segmentationModel(const QString &setting)
{
    const QString fromEnvironment = qEnvironmentVariable("SCRIVLO_SEGMENTATION_MODEL");
    return fromEnvironment.isEmpty() ? setting : fromEnvironment;
}

QImage removeBackgroundNow(const QImage &image, const QString &modelPath)
{
    if (image.isNull() || image.width() < 8 || image.height() < 8)
        throw AppError::message(QStringLiteral("Couldn't read that image."));
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const cv::Mat bgr = bgrOf(out);

    cv::Mat small;
    const double scale = std::min(1.0, double(kWorkingSide) / std::max(bgr.cols, bgr.rows));
    cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
    double boxShare = 1;
    const cv::Mat probability = modelPath.isEmpty() ? grabCutMask(small, boxShare) : modelMask(small, modelPath);

    const double share = cv::countNonZero(probability > 0.5) / double(probability.total());
    if (share < kLeastSubject || share / boxShare > kMostSubject)
        throw AppError::message(noSubjectText());

    // Back to full size, with an edge a pixel or two soft so that the cut does not look jagged.
    cv::Mat alpha;
    cv::resize(probability, alpha, bgr.size(), 0, 0, cv::INTER_LINEAR);
    const double feather = std::max(1.0, std::max(bgr.cols, bgr.rows) / 600.0);
    cv::GaussianBlur(alpha, alpha, cv::Size(), feather);
    alpha.convertTo(alpha, CV_8U, 255);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *mask = alpha.ptr<uchar>(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), std::min(qAlpha(row[x]), int(mask[x])));
    }
    return out;
}

namespace {

using Removal = std::variant<QImage, AppError>;

// Outside the coroutine: GCC 12 destroys a lambda's by-value captures twice when the lambda is built
// inside a coroutine, which freed the caller's image while it was still shared.
QFuture<Removal> startRemoval(QImage image, QString modelPath)
{
    return QtConcurrent::run([image = std::move(image), modelPath = std::move(modelPath)]() -> Removal {
        try {
            return removeBackgroundNow(image, modelPath);
        } catch (const AppError &error) {
            return error;
        } catch (const cv::Exception &) {
            return AppError::message(QStringLiteral("Couldn't remove the background."));
        }
    });
}

} // namespace

QCoro::Task<QImage> removeBackground(QImage image, QString modelPath)
{
    if (image.isNull())
        throw AppError::message(QStringLiteral("Couldn't read that image."));
    const Removal outcome = co_await startRemoval(image, modelPath);
    if (const auto *error = std::get_if<AppError>(&outcome))
        throw *error;
    co_return std::get<QImage>(outcome);
}

QByteArray pngData(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace LocalTools
