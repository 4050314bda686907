#pragma once

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

// The file the user gave: dropped, chosen, pasted or captured. A value; a new file replaces it whole.
struct FileItem
{
    Q_GADGET

public:
    enum class Kind { Image, Pdf, Csv, Json, Text, Other };
    Q_ENUM(Kind)

    QString name; // shown, and the base of result names
    Kind kind = Kind::Other;
    QString path; // the file on disk; empty for pasted and captured images
    QImage image; // kind Image only
    std::optional<QString> text; // kinds Csv, Json and Text
    qint64 byteSize = 0; // on disk, or of the PNG encoding; 0 when unknown

    // "Image", "PDF", "CSV", "JSON", "Text" or "File".
    [[nodiscard]] static QString kindLabel(Kind kind);
    // The name without its extension, and the extension ("notes.md": "notes", "md").
    [[nodiscard]] QString baseName() const;
    [[nodiscard]] QString extension() const;
};

// One action of the catalogue.
struct FileAction
{
    QString id;
    QString title;
    QString icon; // a symbol name
    bool usesAI = false;
    friend bool operator==(const FileAction &, const FileAction &) = default;
};

// What an action gave: a text (prose from a model or extraction, or exact data such as JSON) or an image.
struct FileOutput
{
    enum class Type { Text, Image };
    Type type = Type::Text;
    QString text;
    std::optional<QString> fileName; // what a saved copy is called; none for the word count
    bool prose = false;
    QImage image;

    [[nodiscard]] static FileOutput ofText(QString text, std::optional<QString> fileName, bool prose)
    {
        return {Type::Text, std::move(text), std::move(fileName), prose, {}};
    }
    [[nodiscard]] static FileOutput ofImage(QImage image, QString fileName)
    {
        return {Type::Image, {}, std::move(fileName), false, std::move(image)};
    }
    [[nodiscard]] bool isImage() const { return type == Type::Image; }
};
