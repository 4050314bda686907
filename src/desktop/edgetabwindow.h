#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <optional>

class EdgeTab;
class QPropertyAnimation;

// The tab on one screen's right edge: a 36 × 96 window whose visible body is a 10-wide sliver at rest and
// 32 wide while the pointer is on it. Its view reports the pointer here; this decides what happens.
class EdgeTabWindow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by EdgeTab, one per screen")
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    // How long the body takes to reach its new width, 0 for at once.
    Q_PROPERTY(int animationMs READ animationMs NOTIFY expandedChanged)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString help READ help CONSTANT)

public:
    static constexpr QSize size{36, 96};
    static constexpr int collapsedWidth = 10;
    static constexpr int expandedWidth = 32;
    static constexpr int dragThreshold = 3;
    static constexpr std::chrono::milliseconds collapseDelay{250};
    static constexpr std::chrono::milliseconds expandTime{140};
    static constexpr std::chrono::milliseconds collapseTime{300};

    EdgeTabWindow(EdgeTab &owner, int screen, QObject *parent = nullptr);
    ~EdgeTabWindow() override;
    // The window that shows this tab; the tab owns it.
    void setPanel(QWindow *panel);

    [[nodiscard]] int screen() const { return m_screen; }
    [[nodiscard]] QWindow *panel() const { return m_panel; }
    [[nodiscard]] bool expanded() const { return m_expanded; }
    [[nodiscard]] bool dragging() const { return m_dragging; }
    [[nodiscard]] int animationMs() const { return m_animationMs; }
    [[nodiscard]] static QString label();
    [[nodiscard]] static QString help();

    // Shown collapsed at its place, at the resting opacity (or fully during the introduction).
    void show();
    void orderOut();
    // Its frame on a screen whose free area is `visible`, at `position` (0 bottom … 1 top).
    [[nodiscard]] static QRect frame(const QRect &visible, double position);
    void place();
    void setExpanded(bool expanded, bool animated);
    // Fades the window to the resting opacity.
    void settle(std::chrono::milliseconds duration);
    // The part of the window that takes the pointer: the body.
    [[nodiscard]] static QRect trackingRect(bool expanded);

    // The pointer, as the view reports it; y values are global.
    Q_INVOKABLE void pointerEntered();
    Q_INVOKABLE void pointerExited();
    Q_INVOKABLE void press(qreal globalY);
    Q_INVOKABLE void move(qreal globalY);
    Q_INVOKABLE void release();
    // A click, or the accessibility press action: the sidebar opens on this screen.
    Q_INVOKABLE void activate();

Q_SIGNALS:
    void expandedChanged();

private:
    void collapseUnlessPointed();
    void fadeTo(double opacity, std::chrono::milliseconds duration);

    EdgeTab &m_owner;
    int m_screen;
    QPointer<QWindow> m_panel;
    bool m_expanded = false;
    int m_animationMs = 0;
    bool m_dragging = false;
    std::optional<qreal> m_dragStart;
    QTimer m_collapseWork;
    QPropertyAnimation *m_fade = nullptr;
};
