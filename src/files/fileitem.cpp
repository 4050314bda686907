#include "files/fileitem.h"

namespace {

// The position of the extension's dot, or -1: a leading dot (".bashrc") starts no extension.
qsizetype extensionDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

} // namespace

QString FileItem::kindLabel(Kind kind)
{
    switch (kind) {
    case Kind::Image:
        return QStringLiteral("Image");
    case Kind::Pdf:
        return QStringLiteral("PDF");
    case Kind::Csv:
        return QStringLiteral("CSV");
    case Kind::Json:
        return QStringLiteral("JSON");
    case Kind::Text:
        return QStringLiteral("Text");
    case Kind::Other:
        break;
    }
    return QStringLiteral("File");
}

QString FileItem::baseName() const
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString FileItem::extension() const
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}
