#include "desktop/selectionbutton.h"

#include "cloud/authservice.h"
#include "cloud/promptstore.h"
#include "core/appsettings.h"
#include "core/log.h"
#include "desktop/appmodel.h"
#include "desktop/presenter.h"
#include "desktop/textbridge.h"
#include "platform/activewindowtracker.h"
#include "platform/inputwatch.h"
#include "platform/primaryselection.h"
#include "platform/screens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <cmath>

SelectionButton::SelectionButton(Parts parts, QWindow *panel, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_panel(panel)
    , m_menu(menuRows)
    , m_clicks(QGuiApplication::styleHints()->mouseDoubleClickInterval(),
               QGuiApplication::styleHints()->mouseDoubleClickDistance())
    , m_ownPid(QCoreApplication::applicationPid())
{
    m_menu.setSourceModel(&parts.promptList);
    m_checkWork.setSingleShot(true);
    m_checkWork.setTimerType(Qt::PreciseTimer); // the wait lets the application settle its selection first
    m_checkWork.setInterval(checkDelay);
    connect(&m_checkWork, &QTimer::timeout, this,
            [this] { Log::detach(check(m_checkPoint, m_generation), "The selection check", lcDesktop()); });
    m_hideWork.setSingleShot(true);
    connect(&m_hideWork, &QTimer::timeout, this, &SelectionButton::hide);
}

SelectionButton::~SelectionButton() = default;

QString SelectionButton::buttonLabel()
{
    return QStringLiteral("Scrivlo: run a prompt on the selected text");
}

QString SelectionButton::allPromptsLabel()
{
    return QStringLiteral("All prompts…");
}

QString SelectionButton::closeLabel()
{
    return QStringLiteral("Close");
}

bool SelectionButton::start(InputWatch &watch)
{
    if (m_started)
        return true;
    if (!watch.start())
        return false;
    m_started = true;
    connect(&watch, &InputWatch::leftPressed, this, &SelectionButton::pressed);
    connect(&watch, &InputWatch::leftReleased, this, [this](QPoint at, quint32) { released(at); });
    connect(&watch, &InputWatch::otherInput, this, &SelectionButton::hide);
    return true;
}

bool SelectionButton::maySelect(QPoint down, QPoint up, int clicks)
{
    const QPoint moved = up - down;
    return std::hypot(moved.x(), moved.y()) > dragDistance || clicks >= 2;
}

bool SelectionButton::acceptsLength(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A character as the user sees it is one or more UTF-16 units: counted only where the units leave it open.
    if (trimmed.size() < minLength || trimmed.size() > 8 * maxLength)
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    while (graphemes.toNextBoundary() != -1 && count <= maxLength)
        ++count;
    return count >= minLength && count <= maxLength;
}

QRect SelectionButton::frame(QPoint anchor, QSize size, const QRect &visible)
{
    int x = anchor.x() + offset;
    if (x + size.width() > visible.x() + visible.width() - edgeMargin)
        x = anchor.x() - offset - size.width();
    int y = anchor.y() + offset;
    if (y + size.height() > visible.y() + visible.height() - edgeMargin)
        y = anchor.y() - above - size.height();
    return {QPoint(x, y), size};
}

bool SelectionButton::ownWindowAt(QPoint at)
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [at](const QWindow *window) {
        if (!window->isVisible() || !window->geometry().contains(at))
            return false;
        // A shaped window (the edge tab) is ours only inside its shape.
        return window->mask().isEmpty() || window->mask().contains(at - window->position());
    });
}

bool SelectionButton::isShown() const
{
    return m_panel && m_panel->isVisible();
}

void SelectionButton::pressed(QPoint at, quint32 time)
{
    m_clicks.press(at, time);
    m_pressInOwnWindow = ownWindowAt(at);
    if (m_pressInOwnWindow)
        return; // the bubble's own buttons, the sidebar, the edge tab
    m_downPoint = at;
    m_primaryAtPress = m_parts.primary.changeCount();
    ++m_generation;
    m_checkWork.stop();
    m_hideWork.stop();
    if (isShown()) {
        m_panel->hide();
        setExpanded(false);
        Q_EMIT shownChanged();
    }
}

void SelectionButton::released(QPoint at)
{
    if (m_pressInOwnWindow || !m_downPoint)
        return;
    qCDebug(lcDesktop) << "Selection button: release after" << m_clicks.count() << "clicks, moved"
                       << (at - *m_downPoint);
    if (!m_parts.settings.showSelectionButton() || !m_parts.auth.isSignedIn() || !m_parts.bridge.isTrusted()
        || !maySelect(*m_downPoint, at, m_clicks.count())) {
        Q_EMIT decided(false);
        return;
    }
    m_checkPoint = at;
    m_checkWork.start();
}

QCoro::Task<> SelectionButton::check(QPoint at, quint64 generation)
{
    QCoro::Task<std::optional<QString>> reading = selection(generation);
    const std::optional<QString> text = co_await reading;
    if (generation != m_generation)
        co_return; // a press came meanwhile: it decides anew
    const bool shown = text && acceptsLength(*text);
    qCDebug(lcDesktop) << "Selection button: a selection of" << (text ? text->size() : -1) << "units, shown:" << shown;
    if (shown)
        show(at);
    Q_EMIT decided(shown);
}

QCoro::Task<std::optional<QString>> SelectionButton::selection(quint64 generation)
{
    const std::optional<AppHandle> app = m_parts.windows.activeWindow();
    if (!app || app->pid == m_ownPid)
        co_return std::nullopt; // selections in Scrivlo's own windows
    // Made before it is awaited: GCC 12 destroys the arguments of a coroutine called inside co_await twice.
    QCoro::Task<std::optional<TextBridge::Selection>> asking = m_parts.bridge.selectedText(*app);
    const std::optional<TextBridge::Selection> read = co_await asking;
    if (generation != m_generation || (read && read->secure))
        co_return std::nullopt;
    if (read && !read->text.trimmed().isEmpty())
        co_return read->text;
    qCDebug(lcDesktop) << "Selection button: no accessible text; PRIMARY of" << m_parts.primary.ownerPid().value_or(0)
                       << "changed:" << (m_parts.primary.changeCount() != m_primaryAtPress);
    // No accessible text (terminals, many Electron and Java applications): PRIMARY holds what the mouse
    // highlighted, if this application took it after the press, so that an old selection brings nothing.
    if (m_parts.primary.ownerPid() != app->pid || m_parts.primary.changeCount() == m_primaryAtPress)
        co_return std::nullopt;
    const std::optional<QString> highlighted = co_await m_parts.primary.text();
    co_return highlighted;
}

QRect SelectionButton::visibleAreaAt(QPoint point) const
{
    const QList<QRect> screens = m_parts.screens.geometries();
    const QList<QRect> available = m_parts.screens.availableGeometries();
    for (int i = 0; i < screens.size() && i < available.size(); ++i)
        if (screens[i].contains(point))
            return available[i];
    return available.value(m_parts.screens.primary());
}

void SelectionButton::place(QSize size)
{
    if (m_panel)
        m_panel->setGeometry(frame(m_anchor, size, visibleAreaAt(m_anchor)));
}

void SelectionButton::show(QPoint anchor)
{
    m_anchor = anchor;
    setExpanded(false);
    if (!m_panel)
        return;
    place(buttonSize);
    if (!m_fade) {
        m_fade = new QPropertyAnimation(m_panel, "opacity", this);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->setDuration(int(fadeIn.count()));
    }
    m_panel->setOpacity(0);
    m_panel->show(); // a window that takes no focus: the user's application stays active
    m_fade->start();
    Q_EMIT shownChanged();
    scheduleHide(hideAfterShowing);
}

void SelectionButton::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    Q_EMIT expandedChanged();
}

void SelectionButton::scheduleHide(std::chrono::milliseconds after)
{
    m_hideWork.start(after);
}

void SelectionButton::hide()
{
    m_hideWork.stop();
    if (!isShown())
        return;
    if (m_fade)
        m_fade->stop();
    m_panel->hide();
    setExpanded(false);
    Q_EMIT shownChanged();
}

void SelectionButton::expand()
{
    m_hideWork.stop();
    setExpanded(true);
    place(menuSize);
}

void SelectionButton::pointerEntered()
{
    m_hideWork.stop();
}

void SelectionButton::pointerExited()
{
    if (isShown() && !m_expanded)
        scheduleHide(hideAfterLeaving);
}

void SelectionButton::runPrompt(const QString &promptId)
{
    const QList<Prompt> &prompts = m_parts.prompts.prompts();
    const auto found
        = std::find_if(prompts.begin(), prompts.end(), [&](const Prompt &prompt) { return prompt.id == promptId; });
    hide();
    if (found == prompts.end())
        return;
    Log::detach(m_parts.model.run(*found, true, QStringLiteral("selection_button")), "A selection-button run",
                lcDesktop());
}

void SelectionButton::openSidebar()
{
    hide();
    m_parts.presenter.showSidebar(QStringLiteral("selection_button"));
}
