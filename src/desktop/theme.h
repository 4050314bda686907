#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;
class QQuickWindow;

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
    Q_PROPERTY(QColor link READ link NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(bool translucent READ translucent NOTIFY changed)
    // The palette's other roles, for the standard controls inside a panel (PanelBackground hands them on):
    // Qt Quick Controls take their colours from their style's palette, not from the application's.
    Q_PROPERTY(QColor base READ base NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor button READ button NOTIFY changed)
    Q_PROPERTY(QColor buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QColor light READ light NOTIFY changed)
    Q_PROPERTY(QColor mid READ mid NOTIFY changed)
    Q_PROPERTY(QColor darkShade READ darkRole NOTIFY changed)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY changed)
    Q_PROPERTY(QColor highlightedText READ highlightedText NOTIFY changed)
    // The type scale, the only font sizes views use (`font.pointSize: Theme.body`). A size of the design is a
    // logical pixel at the desktop's standard 96 dpi; it is handed out as a point size so that the desktop's
    // text scaling applies to every view alike.
    Q_PROPERTY(qreal display READ display CONSTANT)
    Q_PROPERTY(qreal title READ title CONSTANT)
    Q_PROPERTY(qreal title2 READ title2 CONSTANT)
    Q_PROPERTY(qreal title3 READ title3 CONSTANT)
    Q_PROPERTY(qreal headline READ headline CONSTANT)
    Q_PROPERTY(qreal body READ body CONSTANT)
    Q_PROPERTY(qreal callout READ callout CONSTANT)
    Q_PROPERTY(qreal subhead READ subhead CONSTANT)
    Q_PROPERTY(qreal footnote READ footnote CONSTANT)
    Q_PROPERTY(qreal caption READ caption CONSTANT)
    Q_PROPERTY(qreal caption2 READ caption2 CONSTANT)
    Q_PROPERTY(qreal mini READ mini CONSTANT)

public:
    enum class Scheme { System, Light, Dark };
    Q_ENUM(Scheme)

    // The one instance, for the app's wiring and for QML.
    [[nodiscard]] static Theme &instance();
    [[nodiscard]] static Theme *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool dark() const;
    [[nodiscard]] QColor primary() const;
    [[nodiscard]] QColor background() const;
    // Quieter text, still readable (4.5:1 at least) on the window colour and on the cards' tints.
    [[nodiscard]] QColor secondary() const { return primaryAt(0.72); }
    [[nodiscard]] QColor tertiary() const { return primaryAt(0.66); }
    [[nodiscard]] QColor orange() const;
    [[nodiscard]] QColor red() const;
    // Links: the palette's, unless it would be hard to read on the window colour (a dark-blue link of a light
    // palette kept in a dark scheme).
    [[nodiscard]] QColor link() const;
    // The sidebar's and heads-up display's fill: the window colour, slightly see-through when a compositor
    // blends it with what lies behind, opaque otherwise.
    [[nodiscard]] QColor panel() const;
    [[nodiscard]] bool translucent() const { return m_translucent; }
    [[nodiscard]] QColor base() const { return role(QPalette::Base); }
    [[nodiscard]] QColor text() const { return role(QPalette::Text); }
    [[nodiscard]] QColor button() const { return role(QPalette::Button); }
    [[nodiscard]] QColor buttonText() const { return role(QPalette::ButtonText); }
    [[nodiscard]] QColor light() const { return role(QPalette::Light); }
    [[nodiscard]] QColor mid() const { return role(QPalette::Mid); }
    [[nodiscard]] QColor darkRole() const { return role(QPalette::Dark); }
    [[nodiscard]] QColor highlight() const { return role(QPalette::Highlight); }
    [[nodiscard]] QColor highlightedText() const { return role(QPalette::HighlightedText); }

    [[nodiscard]] Q_INVOKABLE QColor primaryAt(qreal opacity) const;

    // The point size of `designSize` (see the type scale above).
    [[nodiscard]] static constexpr qreal points(qreal designSize) { return designSize * 72.0 / 96.0; }
    [[nodiscard]] static constexpr qreal display() { return points(26); } // the tour's and stats' large titles
    [[nodiscard]] static constexpr qreal title() { return points(20); }
    [[nodiscard]] static constexpr qreal title2() { return points(18); }
    [[nodiscard]] static constexpr qreal title3() { return points(15); }
    [[nodiscard]] static constexpr qreal headline() { return points(14); }
    [[nodiscard]] static constexpr qreal body() { return points(13); } // fields, primary buttons, row titles
    [[nodiscard]] static constexpr qreal callout() { return points(12.5); } // answers, the scratch pad
    [[nodiscard]] static constexpr qreal subhead() { return points(12); } // soft buttons, notices, labels
    [[nodiscard]] static constexpr qreal footnote() { return points(11.5); }
    [[nodiscard]] static constexpr qreal caption() { return points(11); } // captions, the footer, previews
    [[nodiscard]] static constexpr qreal caption2() { return points(10.5); } // key labels
    [[nodiscard]] static constexpr qreal mini() { return points(10); }

    // Set by the app from the window system: whether a compositor draws translucent windows.
    void setTranslucent(bool translucent);
    // The desktop's preference (the portal's color-scheme, or SCRIVLO_COLOR_SCHEME): when the desktop's
    // palette is not of the wanted kind, a palette of that kind replaces it; System puts the desktop's back.
    void applyScheme(Scheme scheme);

    // Hands the current palette to `window`, where Qt Quick Controls and the popups of its overlay take their
    // colours from (they do not follow the application's palette by themselves). Every Qt Quick window is
    // dressed this way as it is shown, and again whenever the palette changes.
    static void dress(QQuickWindow &window);
    // The contrast ratio of two opaque colours (1 to 21), as the accessibility guidelines reckon it.
    [[nodiscard]] static double contrast(const QColor &a, const QColor &b);

    // The palettes used when the desktop's palette is not of the wanted kind.
    [[nodiscard]] static QPalette lightPalette();
    [[nodiscard]] static QPalette darkPalette();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Theme();
    [[nodiscard]] static QColor role(QPalette::ColorRole role);

    bool m_translucent = false;
    std::optional<QPalette> m_desktopPalette; // the one Qt chose, before any scheme was applied
};
