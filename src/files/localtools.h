#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// The on-device file tools behind the file actions and `scrivlo tool`: pure functions, nothing touches the
// network. Failures the user sees are AppError messages. Where each lives:
//   texttools.cpp       stats, removeDuplicateLines, sortLines
//   csvtools.cpp        csvFields, csvRecords, csvRemoveDuplicateRows, csvToJSON, jsonToCSV
//   jsontext.cpp        jsonFormatted (the exact-number JSON reader and writer)
//   pdftext.cpp         pdfText (Poppler)
//   paragraphs.cpp      paragraphs
//   textrecognition.cpp recognizeText, recognizeLines (Tesseract)
//   backgroundremoval.cpp removeBackground, pngData (OpenCV)
// The text tools are also a library of their own, scrivlo_files_text, without image or PDF code.
namespace LocalTools {

// One recognised line: its text and its box in normalised image coordinates (0 to 1 on both axes, origin
// at the bottom left, y growing upwards).
struct OCRLine
{
    QString text;
    QRectF box;
};

struct Deduplicated
{
    QString text;
    int removed = 0;
};

// "N words · C characters · L lines · about M min to read".
[[nodiscard]] QString stats(const QString &text);
// Later copies of a line (compared trimmed of spaces and tabs) are dropped; blank lines always stay.
[[nodiscard]] Deduplicated removeDuplicateLines(const QString &text);
// The non-blank lines in file-name order (case-insensitive, numbers by value, the user's locale), stable.
[[nodiscard]] QString sortLines(const QString &text);

// The fields of one comma-separated line, trimmed of spaces and tabs; "" inside quotes is one quote.
[[nodiscard]] QStringList csvFields(QStringView line);
// The rows of a CSV text: split at line breaks, except inside a field quoted from its start (RFC 4180), whose
// line breaks belong to the row. A quote that opens inside a field, or that never closes, ends at its line.
[[nodiscard]] QList<QStringView> csvRecords(QStringView csv);
// The header stays; later copies of a row are dropped. Rows are records (csvRecords), joined with "\n".
[[nodiscard]] Deduplicated csvRemoveDuplicateRows(const QString &csv);
// A pretty JSON array of one object per row, keys sorted, every value a string.
[[nodiscard]] QByteArray csvToJSON(const QString &csv);
// CSV of a JSON list of objects: columns by first appearance (each object's keys sorted), cells quoted
// where they need it; numbers keep the text they were written with.
[[nodiscard]] QByteArray jsonToCSV(QByteArray json);
// The JSON written again, pretty (sorted keys, two-space indent) or compact; numbers keep their text.
[[nodiscard]] QByteArray jsonFormatted(QByteArray json, bool pretty);

// The text layer of the PDF at `path`, re-flowed into paragraphs.
[[nodiscard]] QString pdfText(const QString &path);
// The same for a PDF held in memory.
[[nodiscard]] QString pdfTextOfData(const QByteArray &pdf);

// Groups recognised lines into paragraphs by their geometry; list items stay on consecutive lines.
[[nodiscard]] QString paragraphs(const QList<OCRLine> &lines);
// Recognises the text of an image off the calling thread (Tesseract, its accurate engine), as paragraphs.
[[nodiscard]] QCoro::Task<QString> recognizeText(QImage image);
// The same lines Tesseract finds, before grouping; runs on the calling thread.
[[nodiscard]] QList<OCRLine> recognizeLines(const QImage &image);

// The image at full size with everything but its subject transparent, computed off the calling thread.
// `modelPath` names a U²-Net-style ONNX segmenter to use instead of the built-in one (empty: built-in).
[[nodiscard]] QCoro::Task<QImage> removeBackground(QImage image, QString modelPath = {});
// The same, on the calling thread.
[[nodiscard]] QImage removeBackgroundNow(const QImage &image, const QString &modelPath = {});
// The segmentation model the user chose: SCRIVLO_SEGMENTATION_MODEL, else `setting`, else none.
[[nodiscard]] QString segmentationModel(const QString &setting = {});
// PNG bytes of the image, or nothing when it cannot be encoded.
[[nodiscard]] QByteArray pngData(const QImage &image);

} // namespace LocalTools
