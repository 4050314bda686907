#include "core/apperror.h"
#include "files/localtools.h"
#include "taskrunner.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

// Text recognition, background removal and PDF text on images and documents the test makes itself.
class TestImageTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recognizesParagraphsColumnsAndLists();
    void recognizeRefusesBlankAndNullImages();
    void removesTexturedBackground();
    void removeBackgroundNeedsASubject();
    void onnxSegmenterIsRun();
    void pdfTextReflowsHardWrappedLines();
    void pdfWithoutTextLayer();

private:
    QTemporaryDir m_dir;
};

namespace {

template<typename T>
T await(QCoro::Task<T> task)
{
    return TestSupport::runTask(std::move(task), std::chrono::minutes(2));
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &error) {
        return error.text();
    }
    return {};
}

void drawLines(QPainter &painter, int x, int y, int size, const QStringList &lines)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    painter.setFont(font);
    const int step = QFontMetrics(font).lineSpacing();
    for (const QString &line : lines) {
        painter.drawText(x, y, line);
        y += step;
    }
}

// A coloured disc on a checkered, noisy background.
QImage discOnTexture(QSize size, QPoint centre, int radius)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const bool dark = ((x / 12) + (y / 12)) % 2;
            image.setPixel(
                x, y, dark ? qRgb(90 + noise, 120 + noise, 90 + noise) : qRgb(160 + noise, 165 + noise, 150 + noise));
        }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 30, 40));
    painter.drawEllipse(centre, radius, radius);
    return image;
}

// Shares of the disc's inner pixels that are opaque, and of the pixels well outside it that are transparent.
std::pair<double, double> cutQuality(const QImage &cut, QPoint centre, int radius)
{
    int inside = 0, opaque = 0, outside = 0, clear = 0;
    for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x) {
            const double distance = std::hypot(x - centre.x(), y - centre.y());
            const int alpha = qAlpha(cut.pixel(x, y));
            if (distance < radius - 4) {
                ++inside;
                opaque += alpha > 200;
            } else if (distance > radius + 6) {
                ++outside;
                clear += alpha < 50;
            }
        }
    return {double(opaque) / inside, double(clear) / outside};
}

// A U²-Net-shaped ONNX model, written here byte by byte: input 1×3×N×N, a 1×1 convolution with the given
// weights per colour channel (on ImageNet-normalised RGB), then a sigmoid: 1×1×N×N.
class Onnx
{
public:
    static QByteArray segmenter(float red, float green, float blue, float bias, int side)
    {
        const auto shape = [](std::initializer_list<qint64> dims) {
            QByteArray dimensions;
            for (const qint64 d : dims)
                dimensions += bytes(1, varint(1, quint64(d))); // Dimension.dim_value
            return bytes(1, varint(1, 1) + bytes(2, dimensions)); // TypeProto.tensor_type{elem_type, shape}
        };
        const auto valueInfo = [&](const char *name, QByteArray type) { return bytes(1, name) + bytes(2, type); };
        const auto tensor
            = [](const char *name, std::initializer_list<qint64> dims, std::initializer_list<float> values) {
                  QByteArray t;
                  for (const qint64 d : dims)
                      t += varint(1, quint64(d));
                  t += varint(2, 1); // FLOAT
                  t += bytes(8, name);
                  QByteArray raw;
                  for (const float v : values)
                      raw.append(reinterpret_cast<const char *>(&v), sizeof v);
                  return t + bytes(9, raw);
              };
        const auto node = [](std::initializer_list<const char *> inputs, const char *output, const char *op) {
            QByteArray n;
            for (const char *input : inputs)
                n += bytes(1, input);
            return n + bytes(2, output) + bytes(4, op);
        };
        QByteArray graph;
        // kernel_shape = [1, 1]: AttributeProto{name, ints, type INTS}
        const QByteArray kernel = bytes(1, "kernel_shape") + varint(8, 1) + varint(8, 1) + varint(20, 7);
        graph += bytes(1, node({"input", "W", "B"}, "logits", "Conv") + bytes(5, kernel));
        graph += bytes(1, node({"logits"}, "output", "Sigmoid"));
        graph += bytes(2, "segmenter");
        graph += bytes(5, tensor("W", {1, 3, 1, 1}, {red, green, blue}));
        graph += bytes(5, tensor("B", {1}, {bias}));
        graph += bytes(11, valueInfo("input", shape({1, 3, side, side})));
        graph += bytes(12, valueInfo("output", shape({1, 1, side, side})));
        return varint(1, 6) + bytes(2, "scrivlo-test") + bytes(7, graph) + bytes(8, varint(2, 11));
    }

private:
    static QByteArray raw(quint64 value)
    {
        QByteArray out;
        do {
            out += char((value & 0x7F) | (value > 0x7F ? 0x80 : 0));
            value >>= 7;
        } while (value);
        return out;
    }
    static QByteArray varint(int field, quint64 value) { return raw(quint64(field) << 3) + raw(value); }
    static QByteArray bytes(int field, const QByteArray &payload)
    {
        return raw((quint64(field) << 3) | 2) + raw(quint64(payload.size())) + payload;
    }
    static QByteArray bytes(int field, const char *text) { return bytes(field, QByteArray(text)); }
};

} // namespace

void TestImageTools::recognizesParagraphsColumnsAndLists()
{
    QImage page(1400, 1300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawLines(painter, 60, 100, 56, {QStringLiteral("Quarterly Report")});
    drawLines(painter, 60, 220, 30,
              {QStringLiteral("The garden committee met on Monday to discuss"),
               QStringLiteral("the spring planting and the new water tank for"),
               QStringLiteral("the north beds, which everyone agreed was over-"),
               QStringLiteral("due after the dry summer.")});
    drawLines(painter, 60, 470, 30, {QStringLiteral("1. Order seeds"), QStringLiteral("2. Repair the fence")});
    drawLines(painter, 60, 680, 30,
              {QStringLiteral("Left column starts"), QStringLiteral("with a few short"),
               QStringLiteral("lines of text that"), QStringLiteral("run down the page"),
               QStringLiteral("and keeps going here.")});
    drawLines(painter, 820, 700, 30,
              {QStringLiteral("Right column starts"), QStringLiteral("beside the other"),
               QStringLiteral("one and it also"), QStringLiteral("has several lines"),
               QStringLiteral("and ends down here.")});
    painter.end();

    const QString text = await(LocalTools::recognizeText(page));
    QCOMPARE(page.size(), QSize(1400, 1300));
    QCOMPARE(
        text,
        QStringLiteral("Quarterly Report\n\n"
                       "The garden committee met on Monday to discuss the spring planting and the new water "
                       "tank for the north beds, which everyone agreed was overdue after the dry summer.\n\n"
                       "1. Order seeds\n2. Repair the fence\n\n"
                       "Left column starts with a few short lines of text that run down the page and keeps going "
                       "here.\n\n"
                       "Right column starts beside the other one and it also has several lines and ends down here."));
}

void TestImageTools::recognizeRefusesBlankAndNullImages()
{
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QCOMPARE(errorOf([&] { (void)await(LocalTools::recognizeText(blank)); }),
             QStringLiteral("No text found in this image."));
    QCOMPARE(errorOf([&] { (void)await(LocalTools::recognizeText(QImage())); }),
             QStringLiteral("Couldn't read that image."));
}

void TestImageTools::removesTexturedBackground()
{
    const QPoint centre(170, 130);
    const QImage image = discOnTexture(QSize(320, 240), centre, 60);
    const QImage cut = await(LocalTools::removeBackground(image));
    // The caller's image, shared with the worker, is intact (a coroutine once freed it twice).
    QCOMPARE(cut.size(), image.size());
    QCOMPARE(image.pixel(0, 0), discOnTexture(QSize(320, 240), centre, 60).pixel(0, 0));
    QVERIFY(cut.hasAlphaChannel());
    const auto [opaque, clear] = cutQuality(cut, centre, 60);
    QVERIFY2(opaque > 0.97, qPrintable(QString::number(opaque)));
    QVERIFY2(clear > 0.85, qPrintable(QString::number(clear)));
    const QImage decoded = QImage::fromData(LocalTools::pngData(cut));
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), cut);
}

void TestImageTools::removeBackgroundNeedsASubject()
{
    QImage plain(200, 150, QImage::Format_RGB32);
    plain.fill(QColor(120, 130, 140));
    QCOMPARE(errorOf([&] { (void)await(LocalTools::removeBackground(plain)); }),
             QStringLiteral("Couldn't find a clear subject to cut out."));
    QCOMPARE(errorOf([&] { (void)await(LocalTools::removeBackground(QImage())); }),
             QStringLiteral("Couldn't read that image."));
    QVERIFY(LocalTools::pngData(QImage()).isEmpty());
}

void TestImageTools::onnxSegmenterIsRun()
{
    // The disc off centre, where the built-in segmenter's subject box would not look first.
    const QPoint centre(250, 70);
    const QImage image = discOnTexture(QSize(320, 240), centre, 50);
    const auto write = [this](const char *name, const QByteArray &bytes) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the model");
        return file.fileName();
    };
    const QString red = write("red.onnx", Onnx::segmenter(3, -1.5f, -1.5f, -4, 320));
    const QString notRed = write("not-red.onnx", Onnx::segmenter(-3, 1.5f, 1.5f, 4, 320));

    const auto [opaque, clear] = cutQuality(await(LocalTools::removeBackground(image, red)), centre, 50);
    QVERIFY2(opaque > 0.97 && clear > 0.95, qPrintable(QStringLiteral("%1 %2").arg(opaque).arg(clear)));
    // The inverse model keeps the background: proof the model decides, not the built-in segmenter.
    const auto [keptDisc, clearedBackground]
        = cutQuality(await(LocalTools::removeBackground(image, notRed)), centre, 50);
    QVERIFY2(keptDisc < 0.05 && clearedBackground < 0.05,
             qPrintable(QStringLiteral("%1 %2").arg(keptDisc).arg(clearedBackground)));

    const QString broken = write("broken.onnx", "not a model");
    QCOMPARE(errorOf([&] { (void)await(LocalTools::removeBackground(image, broken)); }),
             QStringLiteral("Couldn't load the segmentation model %1.").arg(broken));
    qputenv("SCRIVLO_SEGMENTATION_MODEL", red.toUtf8());
    QCOMPARE(LocalTools::segmentationModel(QStringLiteral("setting.onnx")), red);
    qunsetenv("SCRIVLO_SEGMENTATION_MODEL");
    QCOMPARE(LocalTools::segmentationModel(QStringLiteral("setting.onnx")), QStringLiteral("setting.onnx"));
}

void TestImageTools::pdfTextReflowsHardWrappedLines()
{
    const QString path = m_dir.filePath(QStringLiteral("wrapped.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        QPainter painter(&writer);
        drawLines(painter, 40, 60, 12,
                  {QStringLiteral("Hard-wrapped lines of a PDF are joined again into one"),
                   QStringLiteral("paragraph, and a word broken at the end of a line is"),
                   QStringLiteral("made whole again: exam-"), QStringLiteral("ple words stay together."), QString(),
                   QStringLiteral("A second paragraph follows the blank line and it is"),
                   QStringLiteral("long enough to be wrapped as well."), QStringLiteral("• first item"),
                   QStringLiteral("• second item")});
        writer.newPage();
        drawLines(painter, 40, 60, 12, {QStringLiteral("Page two.")});
    }
    QCOMPARE(LocalTools::pdfText(path),
             QStringLiteral("Hard-wrapped lines of a PDF are joined again into one paragraph, and a word broken at "
                            "the end of a line is made whole again: example words stay together.\n\n"
                            "A second paragraph follows the blank line and it is long enough to be wrapped as well.\n\n"
                            "• first item\n• second item\n\nPage two."));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(LocalTools::pdfTextOfData(file.readAll()), LocalTools::pdfText(path));
}

void TestImageTools::pdfWithoutTextLayer()
{
    const QString scan = m_dir.filePath(QStringLiteral("scan.pdf"));
    {
        QPdfWriter writer(scan);
        QPainter painter(&writer);
        painter.drawImage(QRect(0, 0, 2000, 1000), discOnTexture(QSize(200, 100), QPoint(100, 50), 30));
    }
    QCOMPARE(errorOf([&] { (void)LocalTools::pdfText(scan); }),
             QStringLiteral("This PDF has no selectable text. Try a screenshot of it instead."));
    QCOMPARE(errorOf([&] { (void)LocalTools::pdfText(m_dir.filePath(QStringLiteral("missing.pdf"))); }),
             QStringLiteral("Couldn't open that PDF."));
    QCOMPARE(errorOf([&] { (void)LocalTools::pdfTextOfData("%PDF-1.4 not really"); }),
             QStringLiteral("Couldn't open that PDF."));
}

QTEST_MAIN(TestImageTools)
#include "tst_imagetools.moc"
