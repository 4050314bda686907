#include "desktop/symbols.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

#include <array>

namespace Symbols {
namespace {

// Stored name, freedesktop name, Lucide name, and the name a screen reader says. Theme names are used only where the
// freedesktop meaning is the symbol's own (copy, undo, find…); for the rest the bundled drawing is the better match.
constexpr auto kTable = std::to_array<Entry>({
    {"arrow.down.doc", nullptr, "file-down", "Download document"},
    {"arrow.down.right.and.arrow.up.left", nullptr, "minimize-2", "Shrink"},
    {"arrow.down.to.line", "go-bottom", "arrow-down-to-line", "Down to the line"},
    {"arrow.left.arrow.right", nullptr, "arrow-left-right", "Swap"},
    {"arrow.up.arrow.down", nullptr, "arrow-up-down", "Sort"},
    {"arrow.uturn.backward", "edit-undo", "undo-2", "Undo"},
    {"arrowshape.turn.up.left", "mail-reply-sender", "reply", "Reply"},
    {"battery.75percent", nullptr, "battery-medium", "Battery"},
    {"bolt", nullptr, "zap", "Lightning bolt"},
    {"briefcase", nullptr, "briefcase", "Briefcase"},
    {"bubble.left.and.bubble.right", nullptr, "messages-square", "Conversation"},
    {"calendar", nullptr, "calendar", "Calendar"},
    {"camera.viewfinder", nullptr, "scan", "Camera viewfinder"},
    {"character.book.closed", nullptr, "book-a", "Dictionary"},
    {"chart.bar", nullptr, "chart-column", "Bar chart"},
    {"chart.bar.xaxis", nullptr, "chart-column-big", "Bar chart with axis"},
    {"checkmark", "object-select", "check", "Check mark"},
    {"checkmark.circle", nullptr, "circle-check", "Check mark in a circle"},
    {"checkmark.circle.fill", nullptr, "circle-check-big", "Filled check mark"},
    {"chevron.down", "pan-down", "chevron-down", "Down"},
    {"chevron.left", "pan-start", "chevron-left", "Back"},
    {"chevron.right", "pan-end", "chevron-right", "Forward"},
    {"chevron.up", "pan-up", "chevron-up", "Up"},
    {"chevron.up.chevron.down", nullptr, "chevrons-up-down", "Up and down"},
    {"clock", nullptr, "clock", "Clock"},
    {"clock.arrow.circlepath", "document-open-recent", "history", "History"},
    {"cpu", nullptr, "cpu", "Processor"},
    {"curlybraces", nullptr, "braces", "Curly braces"},
    {"cursorarrow", nullptr, "mouse-pointer-2", "Pointer"},
    {"cursorarrow.click.2", nullptr, "mouse-pointer-click", "Double click"},
    {"cursorarrow.rays", nullptr, "mouse-pointer-click", "Click"},
    {"doc.on.clipboard", "edit-paste", "clipboard-paste", "Paste"},
    {"doc.on.doc", "edit-copy", "copy", "Copy"},
    {"doc.text", nullptr, "file-text", "Document"},
    {"envelope", "mail-unread", "mail", "Envelope"},
    {"exclamationmark.bubble", nullptr, "message-square-warning", "Speech bubble with exclamation mark"},
    {"exclamationmark.circle", "dialog-error", "circle-alert", "Exclamation mark"},
    {"exclamationmark.triangle.fill", "dialog-warning", "triangle-alert", "Warning"},
    {"face.smiling", nullptr, "smile", "Smiling face"},
    {"folder", "folder", "folder", "Folder"},
    {"gearshape", "preferences-system", "settings", "Gear"},
    {"globe", nullptr, "globe", "Globe"},
    {"graduationcap", nullptr, "graduation-cap", "Graduation cap"},
    {"hand.raised.fill", nullptr, "hand", "Raised hand"},
    {"hand.thumbsup", nullptr, "thumbs-up", "Thumbs up"},
    {"heart", nullptr, "heart", "Heart"},
    {"hourglass", nullptr, "hourglass", "Hourglass"},
    {"info.circle", "dialog-information", "info", "Information"},
    {"iphone", "phone", "smartphone", "Phone"},
    {"iphone.slash", nullptr, "smartphone", "No phone"},
    {"key", nullptr, "key-round", "Key"},
    {"keyboard", "input-keyboard", "keyboard", "Keyboard"},
    {"lightbulb", nullptr, "lightbulb", "Light bulb"},
    {"list.bullet", "view-list", "list", "Bulleted list"},
    {"lock.fill", "changes-prevent", "lock", "Lock"},
    {"lock.shield", nullptr, "shield-check", "Shield"},
    {"magnifyingglass", "edit-find", "search", "Magnifying glass"},
    {"megaphone", nullptr, "megaphone", "Megaphone"},
    {"menubar.rectangle", nullptr, "app-window", "Menu bar"},
    {"number", nullptr, "hash", "Number sign"},
    {"pencil", "document-edit", "pencil", "Pencil"},
    {"pencil.line", nullptr, "pen-line", "Pencil and line"},
    {"person.2", nullptr, "users", "Two people"},
    {"person.crop.circle", "avatar-default", "circle-user-round", "Person"},
    {"person.crop.circle.badge.checkmark", nullptr, "user-round-check", "Person with check mark"},
    {"person.crop.rectangle", nullptr, "contact-round", "Contact card"},
    {"play.circle", nullptr, "circle-play", "Play"},
    {"plus", "list-add", "plus", "Plus"},
    {"plus.circle", nullptr, "circle-plus", "Plus in a circle"},
    {"questionmark", nullptr, "question-mark", "Question mark"},
    {"questionmark.circle", "help-about", "circle-question-mark", "Question mark in a circle"},
    {"rectangle.portrait.righthalf.inset.filled", nullptr, "panel-right", "Right panel"},
    {"scissors", "edit-cut", "scissors", "Scissors"},
    {"sidebar.right", nullptr, "panel-right", "Sidebar"},
    {"sparkle", nullptr, "sparkle", "Sparkle"},
    {"sparkles", nullptr, "sparkles", "Sparkles"},
    {"square.and.arrow.down", "document-save", "download", "Save"},
    {"square.and.pencil", nullptr, "square-pen", "Compose"},
    {"square.on.square.dashed", nullptr, "square-dashed", "Dashed squares"},
    {"square.stack.3d.up", nullptr, "layers", "Layers"},
    {"star", "starred", "star", "Star"},
    {"tablecells", nullptr, "table", "Table"},
    {"target", nullptr, "target", "Target"},
    {"text.alignleft", "format-justify-left", "text-align-start", "Left-aligned text"},
    {"text.badge.plus", nullptr, "list-plus", "Add text"},
    {"text.badge.star", nullptr, "text-search", "Text with a star"},
    {"text.quote", nullptr, "quote", "Quotation"},
    {"text.viewfinder", nullptr, "scan-text", "Text scan"},
    {"textformat", nullptr, "type", "Text format"},
    {"tray.and.arrow.down", nullptr, "inbox", "Inbox"},
    {"wand.and.stars", nullptr, "wand-sparkles", "Magic wand"},
    {"wifi", "network-wireless", "wifi", "Wi-Fi"},
    {"xmark", "window-close", "x", "Close"},
    {"xmark.circle.fill", nullptr, "circle-x", "Close in a circle"},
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

QString label(const QString &name)
{
    const Entry *entry = find(name);
    return entry ? QString::fromUtf8(entry->label) : name;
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
