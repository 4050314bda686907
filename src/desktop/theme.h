#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

// The look every view shares: the desktop palette's colours (light or dark), whether panels may be
// translucent, and the named tints the controls use. The "primary colour at N %" of a control is
// `primaryAt(N / 100)`: the palette's text colour at that opacity, so every fill follows light and dark.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(bool translucent READ translucent NOTIFY changed)

public:
    enum class Scheme { System, Light, Dark };
    Q_ENUM(Scheme)

    // The one instance, for the app's wiring and for QML.
    [[nodiscard]] static Theme &instance();
    [[nodiscard]] static Theme *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool dark() const;
    [[nodiscard]] QColor primary() const;
    [[nodiscard]] QColor background() const;
    [[nodiscard]] QColor secondary() const { return primaryAt(0.55); }
    [[nodiscard]] QColor tertiary() const { return primaryAt(0.3); }
    [[nodiscard]] QColor orange() const;
    [[nodiscard]] QColor red() const;
    // The sidebar's and heads-up display's fill: the window colour, slightly see-through when a compositor
    // blends it with what lies behind, opaque otherwise.
    [[nodiscard]] QColor panel() const;
    [[nodiscard]] bool translucent() const { return m_translucent; }

    [[nodiscard]] Q_INVOKABLE QColor primaryAt(qreal opacity) const;

    // Set by the app from the window system: whether a compositor draws translucent windows.
    void setTranslucent(bool translucent);
    // The desktop's preference (the portal's color-scheme, or SCRIVLO_COLOR_SCHEME): when the desktop's
    // palette is not of the wanted kind, a palette of that kind replaces it; System puts the desktop's back.
    void applyScheme(Scheme scheme);

    // The palettes used when the desktop's palette is not of the wanted kind.
    [[nodiscard]] static QPalette lightPalette();
    [[nodiscard]] static QPalette darkPalette();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Theme();

    bool m_translucent = false;
    std::optional<QPalette> m_desktopPalette; // the one Qt chose, before any scheme was applied
};
