#include "desktop/hudcontroller.h"

#include "desktop/textbridge.h"
#include "platform/screens.h"
#include "platform/windowtypes.h"

#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickView>

HudController::HudController(TextBridge &bridge, Screens &screens, WindowTypes &windowTypes,
                             std::function<QWindow *(HudController *)> makePanel, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_screens(screens)
    , m_windowTypes(windowTypes)
    , m_makePanel(std::move(makePanel))
{
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &HudController::hide);
}

HudController::~HudController() = default;

QRect HudController::frame(const QSize &size, const QRect &available)
{
    return {available.x() + (available.width() - size.width()) / 2,
            available.y() + available.height() - bottomOffset - size.height(), size.width(), size.height()};
}

bool HudController::isShown() const
{
    return m_panel && m_panel->isVisible() && !(m_fade && m_fade->state() == QAbstractAnimation::Running);
}

QSize HudController::fittingSize() const
{
    if (const auto *view = qobject_cast<QQuickView *>(m_panel.data()); view && view->rootObject())
        return QSizeF(view->rootObject()->implicitWidth(), view->rootObject()->implicitHeight()).toSize();
    return m_panel->size();
}

void HudController::show(const HudMessage &message)
{
    m_hideTimer.stop();
    if (m_fade)
        m_fade->stop();
    m_message = message;
    Q_EMIT messageChanged();
    // Where the desktop gives a newly shown panel the keyboard (a Wayland compositor without KDE's plasma shell),
    // the paste chord that ends a run would go to it, and so would what the user types next, until it hides.
    // Progress and mere confirmations are not shown there, and a message still up goes at once, so that the
    // keyboard returns to the user's window; problems are still shown.
    if ((message.spinning || message.confirmsOnly) && !m_windowTypes.placesPanels()) {
        if (m_panel)
            m_panel->hide();
        return;
    }
    if (!m_panel)
        m_panel = m_makePanel(this);
    if (!m_panel)
        return;
    // Every message gets the size of its own text; without a screen to place it on, it stays where it was.
    const QSize size = fittingSize();
    const QList<QRect> screens = m_screens.availableGeometries();
    const int screen = m_bridge.workingScreen();
    if (screen >= 0 && screen < screens.size())
        m_panel->setGeometry(frame(size, screens[screen]));
    else
        m_panel->resize(size);
    m_panel->setOpacity(1);
    m_panel->show();
    if (message.autoHide)
        m_hideTimer.start(std::chrono::milliseconds(qint64(*message.autoHide * 1000)));
}

void HudController::hide()
{
    if (!m_panel)
        return;
    if (!m_fade) {
        m_fade = new QPropertyAnimation(m_panel, "opacity", this);
        m_fade->setDuration(250);
        m_fade->setEndValue(0.0);
        connect(m_fade, &QAbstractAnimation::finished, m_panel, &QWindow::hide);
    }
    m_fade->start();
}
