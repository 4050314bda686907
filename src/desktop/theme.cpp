#include "desktop/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>
#include <QQuickWindow>

#include <cmath>

namespace {

// The roles Qt Quick's palette names like QPalette's, and its colour groups.
const std::pair<QPalette::ColorRole, const char *> kRoles[] = {
    {QPalette::Window, "window"},
    {QPalette::WindowText, "windowText"},
    {QPalette::Base, "base"},
    {QPalette::AlternateBase, "alternateBase"},
    {QPalette::Text, "text"},
    {QPalette::Button, "button"},
    {QPalette::ButtonText, "buttonText"},
    {QPalette::BrightText, "brightText"},
    {QPalette::Light, "light"},
    {QPalette::Midlight, "midlight"},
    {QPalette::Mid, "mid"},
    {QPalette::Dark, "dark"},
    {QPalette::Shadow, "shadow"},
    {QPalette::Highlight, "highlight"},
    {QPalette::HighlightedText, "highlightedText"},
    {QPalette::ToolTipBase, "toolTipBase"},
    {QPalette::ToolTipText, "toolTipText"},
    {QPalette::PlaceholderText, "placeholderText"},
    {QPalette::Link, "link"},
    {QPalette::LinkVisited, "linkVisited"},
};
const std::pair<QPalette::ColorGroup, const char *> kGroups[] = {
    {QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};

double luminance(const QColor &color)
{
    const auto channel = [](float value) {
        return value <= 0.04045f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

Theme::Theme()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

Theme &Theme::instance()
{
    static Theme *theme = [] {
        auto *made = new Theme; // lives as long as the process, like every shared object
        QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
        return made;
    }();
    return *theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    return &instance();
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(window))
                dress(*quick);
        Q_EMIT changed();
    } else if (event->type() == QEvent::Show) {
        if (auto *quick = qobject_cast<QQuickWindow *>(watched))
            dress(*quick);
    }
    return QObject::eventFilter(watched, event);
}

void Theme::dress(QQuickWindow &window)
{
    QObject *palette = window.property("palette").value<QObject *>();
    if (!palette)
        return;
    QPalette wanted = QGuiApplication::palette();
    wanted.setColor(QPalette::Link, instance().link());
    for (const auto &[group, groupName] : kGroups) {
        QObject *colors = palette->property(groupName).value<QObject *>();
        if (!colors)
            continue;
        for (const auto &[role, roleName] : kRoles)
            colors->setProperty(roleName, wanted.color(group, role));
    }
}

double Theme::contrast(const QColor &a, const QColor &b)
{
    const double one = luminance(a);
    const double two = luminance(b);
    return (std::max(one, two) + 0.05) / (std::min(one, two) + 0.05);
}

bool Theme::dark() const
{
    return background().lightness() < primary().lightness();
}

QColor Theme::primary() const
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

QColor Theme::background() const
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

QColor Theme::role(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(QPalette::Active, role);
}

QColor Theme::orange() const
{
    return dark() ? QColor(0xff, 0x9f, 0x0a) : QColor(0x8f, 0x47, 0x00);
}

QColor Theme::red() const
{
    return dark() ? QColor(0xff, 0x8a, 0x80) : QColor(0xa8, 0x20, 0x20);
}

QColor Theme::link() const
{
    const QColor own = QGuiApplication::palette().color(QPalette::Active, QPalette::Link);
    if (contrast(own, background()) >= 4.5)
        return own;
    return dark() ? QColor(0x8c, 0xc0, 0xff) : QColor(0x1a, 0x5f, 0xb4);
}

QColor Theme::panel() const
{
    QColor color = background();
    if (m_translucent)
        color.setAlphaF(0.86f);
    return color;
}

QColor Theme::primaryAt(qreal opacity) const
{
    QColor color = primary();
    color.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return color;
}

void Theme::setTranslucent(bool translucent)
{
    if (translucent == m_translucent)
        return;
    m_translucent = translucent;
    Q_EMIT changed();
}

void Theme::applyScheme(Scheme scheme)
{
    if (!m_desktopPalette)
        m_desktopPalette = QGuiApplication::palette();
    QPalette wanted = *m_desktopPalette;
    const bool desktopDark
        = wanted.color(QPalette::Window).lightness() < wanted.color(QPalette::WindowText).lightness();
    if (scheme == Scheme::Dark && !desktopDark)
        wanted = darkPalette();
    else if (scheme == Scheme::Light && desktopDark)
        wanted = lightPalette();
    if (wanted == QGuiApplication::palette())
        return;
    QGuiApplication::setPalette(wanted);
    Q_EMIT changed(); // also without an application object's event, as in tests
}

QPalette Theme::lightPalette()
{
    QPalette palette(QColor(0xf6, 0xf5, 0xf4));
    palette.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
    palette.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Button, QColor(0xed, 0xec, 0xeb));
    palette.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::PlaceholderText, QColor(0x1d, 0x1d, 0x1f, 0x80));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x1a, 0x5f, 0xb4));
    return palette;
}

QPalette Theme::darkPalette()
{
    QPalette palette(QColor(0x2b, 0x2b, 0x2d));
    palette.setColor(QPalette::Window, QColor(0x24, 0x24, 0x26));
    palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf4));
    palette.setColor(QPalette::Base, QColor(0x1c, 0x1c, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2c, 0x2e));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf4));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf4));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ToolTipText, QColor(0xf2, 0xf2, 0xf4));
    palette.setColor(QPalette::PlaceholderText, QColor(0xf2, 0xf2, 0xf4, 0x80));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    palette.setColor(QPalette::Mid, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::Dark, QColor(0x1c, 0x1c, 0x1e));
    palette.setColor(QPalette::Link, QColor(0x8c, 0xc0, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xc0, 0xa0, 0xff));
    return palette;
}
