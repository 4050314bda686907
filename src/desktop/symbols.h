#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Symbols by their stored names ("doc.on.doc", "sparkles", …), the names prompts keep in the account and
// the views ask for. Each maps to a symbolic icon of the desktop's theme where one fits, and otherwise to
// the bundled Lucide icon (ISC, src/ui/icons/lucide), so every name draws something on every desktop.
namespace Symbols {

struct Entry
{
    const char *name; // the stored name
    const char *themeName; // a freedesktop icon name, drawn from its "-symbolic" variant; nullptr when none fits
    const char *bundled; // the Lucide icon's file name, without ".svg"
    const char *label; // what the symbol shows, in words: its name for a screen reader
};

// Where icons come from: the desktop theme first, or the bundled set alone (for tests and screenshots that
// must not depend on the installed theme).
enum class Source { ThemeFirst, BundledOnly };

// Every mapped name, in the table's order.
[[nodiscard]] QStringList names();
[[nodiscard]] const Entry *find(const QString &name);
// The symbol's name in words ("Reply" for "arrowshape.turn.up.left"); an unknown name is given back as it is.
[[nodiscard]] QString label(const QString &name);
// The symbol drawn in `color`, fitting a square of `size` device pixels; an unknown name draws the
// "questionmark.circle" symbol, so a prompt with an icon from a newer version still shows one.
[[nodiscard]] QImage render(const QString &name, const QColor &color, QSize size, Source source = Source::ThemeFirst);

} // namespace Symbols
