#include "desktop/edgetabwindow.h"

#include "desktop/edgetab.h"

#include <QPropertyAnimation>
#include <QRegion>

#include <algorithm>
#include <cmath>

EdgeTabWindow::EdgeTabWindow(EdgeTab &owner, int screen, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_screen(screen)
{
    m_collapseWork.setSingleShot(true);
    m_collapseWork.setInterval(collapseDelay);
    connect(&m_collapseWork, &QTimer::timeout, this, &EdgeTabWindow::collapseUnlessPointed);
}

void EdgeTabWindow::setPanel(QWindow *panel)
{
    m_panel = panel;
    // Only the body takes the pointer; elsewhere clicks reach the windows below.
    if (m_panel)
        m_panel->setMask(QRegion(trackingRect(m_expanded)));
}

EdgeTabWindow::~EdgeTabWindow()
{
    delete m_panel.data();
}

QString EdgeTabWindow::label()
{
    return QStringLiteral("Open Scrivlo");
}

QString EdgeTabWindow::help()
{
    return QStringLiteral("Open Scrivlo (Ctrl+Alt+Space)");
}

QRect EdgeTabWindow::frame(const QRect &visible, double position)
{
    // The position counts from the bottom; screen coordinates grow downwards.
    const int travel = visible.height() - size.height();
    return {visible.x() + visible.width() - size.width(), visible.y() + int(std::lround(travel * (1.0 - position))),
            size.width(), size.height()};
}

QRect EdgeTabWindow::trackingRect(bool expanded)
{
    const int width = expanded ? expandedWidth : collapsedWidth;
    return {size.width() - width, 0, width, size.height()};
}

void EdgeTabWindow::place()
{
    if (m_panel)
        m_panel->setGeometry(frame(m_owner.visibleArea(m_screen), m_owner.position()));
}

void EdgeTabWindow::show()
{
    m_collapseWork.stop();
    setExpanded(false, false);
    place();
    if (!m_panel)
        return;
    if (m_fade)
        m_fade->stop();
    m_panel->setOpacity(m_owner.introducing() ? 1.0 : m_owner.restingOpacity());
    m_panel->show(); // a dock window that takes no focus
}

void EdgeTabWindow::orderOut()
{
    m_collapseWork.stop();
    if (m_panel)
        m_panel->hide();
}

void EdgeTabWindow::fadeTo(double opacity, std::chrono::milliseconds duration)
{
    if (!m_panel)
        return;
    if (!m_fade)
        m_fade = new QPropertyAnimation(m_panel, "opacity", this);
    m_fade->stop();
    if (duration.count() <= 0) {
        m_panel->setOpacity(opacity);
        return;
    }
    m_fade->setDuration(int(duration.count()));
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void EdgeTabWindow::settle(std::chrono::milliseconds duration)
{
    fadeTo(m_owner.restingOpacity(), duration);
}

void EdgeTabWindow::setExpanded(bool expanded, bool animated)
{
    const std::chrono::milliseconds duration = !animated ? std::chrono::milliseconds(0)
        : expanded                                       ? expandTime
                                                         : collapseTime;
    const bool changed = m_expanded != expanded || m_animationMs != int(duration.count());
    m_expanded = expanded;
    m_animationMs = int(duration.count());
    if (changed)
        Q_EMIT expandedChanged();
    const double target = expanded || m_owner.introducing() ? 1.0 : m_owner.restingOpacity();
    fadeTo(target, duration);
    if (m_panel)
        m_panel->setMask(QRegion(trackingRect(expanded)));
}

void EdgeTabWindow::pointerEntered()
{
    m_collapseWork.stop();
    if (!m_expanded)
        setExpanded(true, true);
}

void EdgeTabWindow::pointerExited()
{
    m_collapseWork.start();
}

void EdgeTabWindow::collapseUnlessPointed()
{
    if (m_dragging || !m_panel)
        return;
    const QRect body = trackingRect(m_expanded).translated(m_panel->position()).adjusted(-2, -2, 2, 2);
    if (!body.contains(m_owner.pointer()))
        setExpanded(false, true);
}

void EdgeTabWindow::press(qreal globalY)
{
    m_dragStart = globalY;
    m_dragging = false;
}

void EdgeTabWindow::move(qreal globalY)
{
    if (!m_dragStart || (!m_dragging && std::abs(globalY - *m_dragStart) < dragThreshold))
        return;
    m_dragging = true;
    m_owner.drag(*m_dragStart - globalY, m_screen);
    m_dragStart = globalY;
}

void EdgeTabWindow::release()
{
    if (m_dragging)
        pointerExited(); // collapses unless the pointer is still on it
    else if (m_dragStart)
        activate();
    m_dragStart.reset();
    m_dragging = false;
}

void EdgeTabWindow::activate()
{
    m_owner.openSidebar(m_screen);
}
