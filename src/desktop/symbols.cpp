#include "desktop/symbols.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

#include <array>

namespace Symbols {
namespace {

// Stored name, freedesktop name, Lucide name. Theme names are used only where the freedesktop meaning is
// the symbol's own (copy, undo, find…); for the rest the bundled drawing is the better match.
constexpr auto kTable = std::to_array<Entry>({
    {"arrow.down.doc", nullptr, "file-down"},
    {"arrow.down.right.and.arrow.up.left", nullptr, "minimize-2"},
    {"arrow.down.to.line", "go-bottom", "arrow-down-to-line"},
    {"arrow.left.arrow.right", nullptr, "arrow-left-right"},
    {"arrow.up.arrow.down", nullptr, "arrow-up-down"},
    {"arrow.uturn.backward", "edit-undo", "undo-2"},
    {"arrowshape.turn.up.left", "mail-reply-sender", "reply"},
    {"battery.75percent", nullptr, "battery-medium"},
    {"bolt", nullptr, "zap"},
    {"briefcase", nullptr, "briefcase"},
    {"bubble.left.and.bubble.right", nullptr, "messages-square"},
    {"calendar", nullptr, "calendar"},
    {"camera.viewfinder", nullptr, "scan"},
    {"character.book.closed", nullptr, "book-a"},
    {"chart.bar", nullptr, "chart-column"},
    {"chart.bar.xaxis", nullptr, "chart-column-big"},
    {"checkmark", "object-select", "check"},
    {"checkmark.circle", nullptr, "circle-check"},
    {"checkmark.circle.fill", nullptr, "circle-check-big"},
    {"chevron.down", "pan-down", "chevron-down"},
    {"chevron.left", "pan-start", "chevron-left"},
    {"chevron.right", "pan-end", "chevron-right"},
    {"chevron.up", "pan-up", "chevron-up"},
    {"chevron.up.chevron.down", nullptr, "chevrons-up-down"},
    {"clock", nullptr, "clock"},
    {"clock.arrow.circlepath", "document-open-recent", "history"},
    {"cpu", nullptr, "cpu"},
    {"curlybraces", nullptr, "braces"},
    {"cursorarrow", nullptr, "mouse-pointer-2"},
    {"cursorarrow.click.2", nullptr, "mouse-pointer-click"},
    {"cursorarrow.rays", nullptr, "mouse-pointer-click"},
    {"doc.on.clipboard", "edit-paste", "clipboard-paste"},
    {"doc.on.doc", "edit-copy", "copy"},
    {"doc.text", nullptr, "file-text"},
    {"envelope", "mail-unread", "mail"},
    {"exclamationmark.bubble", nullptr, "message-square-warning"},
    {"exclamationmark.circle", "dialog-error", "circle-alert"},
    {"exclamationmark.triangle.fill", "dialog-warning", "triangle-alert"},
    {"face.smiling", nullptr, "smile"},
    {"folder", "folder", "folder"},
    {"gearshape", "preferences-system", "settings"},
    {"globe", nullptr, "globe"},
    {"graduationcap", nullptr, "graduation-cap"},
    {"hand.raised.fill", nullptr, "hand"},
    {"hand.thumbsup", nullptr, "thumbs-up"},
    {"heart", nullptr, "heart"},
    {"hourglass", nullptr, "hourglass"},
    {"info.circle", "dialog-information", "info"},
    {"iphone", "phone", "smartphone"},
    {"iphone.slash", nullptr, "smartphone"},
    {"key", nullptr, "key-round"},
    {"keyboard", "input-keyboard", "keyboard"},
    {"lightbulb", nullptr, "lightbulb"},
    {"list.bullet", "view-list", "list"},
    {"lock.fill", "changes-prevent", "lock"},
    {"lock.shield", nullptr, "shield-check"},
    {"magnifyingglass", "edit-find", "search"},
    {"megaphone", nullptr, "megaphone"},
    {"menubar.rectangle", nullptr, "app-window"},
    {"number", nullptr, "hash"},
    {"pencil", "document-edit", "pencil"},
    {"pencil.line", nullptr, "pen-line"},
    {"person.2", nullptr, "users"},
    {"person.crop.circle", "avatar-default", "circle-user-round"},
    {"person.crop.circle.badge.checkmark", nullptr, "user-round-check"},
    {"person.crop.rectangle", nullptr, "contact-round"},
    {"play.circle", nullptr, "circle-play"},
    {"plus", "list-add", "plus"},
    {"plus.circle", nullptr, "circle-plus"},
    {"questionmark", nullptr, "question-mark"},
    {"questionmark.circle", "help-about", "circle-question-mark"},
    {"rectangle.portrait.righthalf.inset.filled", nullptr, "panel-right"},
    {"scissors", "edit-cut", "scissors"},
    {"sidebar.right", nullptr, "panel-right"},
    {"sparkle", nullptr, "sparkle"},
    {"sparkles", nullptr, "sparkles"},
    {"square.and.arrow.down", "document-save", "download"},
    {"square.and.pencil", nullptr, "square-pen"},
    {"square.on.square.dashed", nullptr, "square-dashed"},
    {"square.stack.3d.up", nullptr, "layers"},
    {"star", "starred", "star"},
    {"tablecells", nullptr, "table"},
    {"target", nullptr, "target"},
    {"text.alignleft", "format-justify-left", "text-align-start"},
    {"text.badge.plus", nullptr, "list-plus"},
    {"text.badge.star", nullptr, "text-search"},
    {"text.quote", nullptr, "quote"},
    {"text.viewfinder", nullptr, "scan-text"},
    {"textformat", nullptr, "type"},
    {"tray.and.arrow.down", nullptr, "inbox"},
    {"wand.and.stars", nullptr, "wand-sparkles"},
    {"wifi", "network-wireless", "wifi"},
    {"xmark", "window-close", "x"},
    {"xmark.circle.fill", nullptr, "circle-x"},
});

const QString kUnknown = QStringLiteral("questionmark.circle");

QByteArray bundledSvg(const char *file)
{
    static QHash<QString, QByteArray> cache;
    const QString key = QString::fromLatin1(file);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFile svg(QStringLiteral(":/Scrivlo/Icons/lucide/") + key + QStringLiteral(".svg"));
        it = cache.insert(key, svg.open(QIODevice::ReadOnly) ? svg.readAll() : QByteArray());
    }
    return *it;
}

// A symbolic theme icon, if the theme has this very name (Qt would otherwise fall back to a shorter, more
// generic name: "go-bottom" to "go").
QIcon themeIcon(const char *themeName)
{
    if (!themeName || QIcon::themeName().isEmpty())
        return {};
    const QString name = QString::fromLatin1(themeName) + QStringLiteral("-symbolic");
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() || icon.name() != name)
        return {};
    return icon;
}

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QStringList names()
{
    QStringList list;
    list.reserve(qsizetype(kTable.size()));
    for (const Entry &entry : kTable)
        list.append(QString::fromLatin1(entry.name));
    return list;
}

const Entry *find(const QString &name)
{
    for (const Entry &entry : kTable) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

QImage render(const QString &name, const QColor &color, QSize size, Source source)
{
    if (size.isEmpty())
        return {};
    const Entry *entry = find(name);
    if (!entry)
        entry = find(kUnknown);
    QImage image = blank(size);

    if (source == Source::ThemeFirst) {
        if (const QIcon icon = themeIcon(entry->themeName); !icon.isNull()) {
            // Symbolic icons are one grey shape: painted in the asked colour, they follow the palette.
            QPainter painter(&image);
            icon.paint(&painter, QRect(QPoint(), size));
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
            return image;
        }
    }

    QByteArray svg = bundledSvg(entry->bundled);
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(QPointF(), QSizeF(size)));
    return image;
}

} // namespace Symbols
