#include "desktop/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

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
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        Q_EMIT changed();
    return QObject::eventFilter(watched, event);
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

QColor Theme::orange() const
{
    return dark() ? QColor(0xff, 0x9f, 0x0a) : QColor(0xe0, 0x78, 0x00);
}

QColor Theme::red() const
{
    return dark() ? QColor(0xff, 0x6b, 0x60) : QColor(0xc6, 0x28, 0x28);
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
    return palette;
}
