#include "desktop/sidebarcontroller.h"

#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/appstate.h"
#include "core/eventlog.h"
#include "core/log.h"
#include "desktop/textbridge.h"
#include "platform/screens.h"
#include "platform/windowtypes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int kShowMs = 220;
constexpr int kHideMs = 180;
constexpr int kHideDistance = 136;

} // namespace

SidebarController::SidebarController(Parts parts, QWindow *panel, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_panel(panel)
    , m_animation(new QParallelAnimationGroup(this))
    , m_typingEnd(new QTimer(this))
{
    m_typingEnd->setSingleShot(true);
    m_typingEnd->setInterval(0);
    connect(m_typingEnd, &QTimer::timeout, this, [this] {
        if (!m_navigating) // moving through the panel's controls keeps the keyboard in the panel
            endTyping();
    });
    if (m_panel) {
        m_panel->installEventFilter(this);
        connect(m_panel, &QWindow::activeChanged, this, [this] {
            // The user turned to another window (a click into it): the panel gives up the keyboard without
            // taking that window's place.
            if (m_typing && m_panel && !m_panel->isActive() && QGuiApplication::focusWindow() != m_panel)
                endTyping();
        });
    }
    connect(m_animation, &QAbstractAnimation::finished, this, [this] {
        // The end of a hide: the panel goes away unless it was shown again meanwhile.
        if (!m_visible && m_panel)
            m_panel->hide();
    });
}

SidebarController::~SidebarController() = default;

QString SidebarController::hideLabel()
{
    return QStringLiteral("Hide sidebar (Ctrl+Alt+Space)");
}

QRect SidebarController::restingFrame(const QRect &available)
{
    return {available.x() + available.width() - width - margin, available.y() + margin, width,
            available.height() - 2 * margin};
}

void SidebarController::show(const QString &source, std::optional<int> screen)
{
    const bool wasVisible = m_visible;
    if (!wasVisible)
        Log::detach(m_parts.prompts.refreshIfStale(60), "Prompt refresh", lcDesktop());

    const QList<QRect> screens = m_parts.screens.availableGeometries();
    if (!screen || *screen < 0 || *screen >= screens.size())
        screen = m_parts.bridge.workingScreen();
    if (*screen < 0 || *screen >= screens.size())
        screen = m_parts.screens.primary();
    if (screens.isEmpty() || !m_panel)
        return;
    const QRect available = screens.value(*screen, screens.first());
    const QRect resting = restingFrame(available);

    m_animation->stop();
    // Onto that screen's X screen where each monitor is one of its own (screens side by side share one).
    if (QScreen *target = QGuiApplication::screens().value(*screen);
        target && target != m_panel->screen() && !m_panel->screen()->virtualSiblings().contains(target))
        m_panel->setScreen(target);
    if (!wasVisible || m_screen != screen) {
        m_panel->setGeometry(resting.translated(available.x() + available.width() + 2 - resting.x(), 0));
        m_panel->setOpacity(0);
    }
    const bool moved = m_screen != screen;
    m_screen = screen;
    if (moved)
        Q_EMIT screenChanged();
    m_panel->show(); // a window that does not take focus: the user's application stays active
    m_visible = true;
    if (!wasVisible)
        Q_EMIT visibleChanged();
    m_panel->resize(resting.size());
    m_panel->setY(resting.y());
    animate(resting.x(), 1.0, true, kShowMs);

    if (!wasVisible) {
        m_parts.events.log(QStringLiteral("sidebar_opened"), {{QStringLiteral("source"), source}});
        coachHotkey(source);
    }
}

void SidebarController::setTyping(bool typing)
{
    if (!typing) {
        if (m_typing)
            m_typingEnd->start();
        return;
    }
    m_typingEnd->stop();
    if (m_typing || !m_panel)
        return;
    m_typing = true;
    m_parts.windowTypes.setTakesKeyboard(*m_panel, true);
    m_panel->requestActivate();
    Q_EMIT typingChanged();
}

bool SidebarController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && m_typing && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            m_navigating = true;
    }
    return QObject::eventFilter(watched, event);
}

void SidebarController::endTyping()
{
    m_typingEnd->stop();
    m_navigating = false;
    if (!m_typing)
        return;
    m_typing = false;
    if (m_panel) {
        const bool hadKeyboard = m_panel->isActive();
        m_parts.windowTypes.setTakesKeyboard(*m_panel, false);
        if (hadKeyboard) // not when the user clicked into another window meanwhile
            m_parts.bridge.activateLastApp();
    }
    Q_EMIT typingChanged();
}

void SidebarController::hide()
{
    if (!m_visible)
        return;
    endTyping();
    m_visible = false;
    Q_EMIT visibleChanged();
    if (m_panel)
        animate(m_panel->x() + kHideDistance, 0.0, false, kHideMs);
}

void SidebarController::toggle(const QString &source)
{
    if (m_visible)
        hide();
    else
        show(source);
}

void SidebarController::animate(int x, double opacity, bool easeOut, int milliseconds)
{
    m_animation->stop();
    m_animation->clear();
    const QEasingCurve curve(easeOut ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    auto *slide = new QPropertyAnimation(m_panel, "x");
    slide->setEndValue(x);
    auto *fade = new QPropertyAnimation(m_panel, "opacity");
    fade->setEndValue(opacity);
    for (QPropertyAnimation *animation : {slide, fade}) {
        animation->setDuration(milliseconds);
        animation->setEasingCurve(curve);
        m_animation->addAnimation(animation);
    }
    m_animation->start();
}

void SidebarController::coachHotkey(const QString &source)
{
    // Only the ways in by mouse count.
    static const QStringList mouseSources{QStringLiteral("edge_tab"), QStringLiteral("menu_bar"),
                                          QStringLiteral("dock"), QStringLiteral("reopen")};
    if (!mouseSources.contains(source) || m_parts.state.hotkeyTipShown())
        return;
    const int opens = m_parts.state.mouseOpens() + 1;
    m_parts.state.setMouseOpens(opens);
    if (opens < 3 || !m_parts.settings.welcomeSeen())
        return; // offered again at a later opening
    m_parts.state.setHotkeyTipShown(true);
    Q_EMIT tipDue(QStringLiteral("Faster next time: press Ctrl+Alt+Space in any app to open Scrivlo."));
}
