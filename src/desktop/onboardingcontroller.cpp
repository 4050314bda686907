#include "desktop/onboardingcontroller.h"

#include "core/appsettings.h"
#include "core/eventlog.h"
#include "desktop/windowmanager.h"

OnboardingController::OnboardingController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_tour(std::make_unique<TourModel>(m_parts.events))
{ }

OnboardingController::~OnboardingController()
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr); // the app is ending, not the tour
}

void OnboardingController::show()
{
    if (m_window) {
        m_parts.windows.openTour(); // brought to the front as it is
        return;
    }
    m_finished = false;
    // The old model goes only after the views bound to it have moved to the new one.
    std::unique_ptr<TourModel> old = std::exchange(m_tour, std::make_unique<TourModel>(m_parts.events));
    Q_EMIT tourChanged();
    old.reset();

    std::optional<QRect> area = m_parts.workingArea ? m_parts.workingArea() : std::nullopt;
    std::optional<QRect> frame;
    if (area && area->isValid())
        frame = QRect(area->x() + area->width() / 2 - kSize.width() / 2,
                      area->y() + area->height() / 2 - kSize.height() / 2, kSize.width(), kSize.height());
    QWindow *window = m_parts.windows.openTour(frame);
    if (!window)
        return;
    m_window = window;
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            windowClosed();
    });
    Q_EMIT isOpenChanged();
    m_parts.events.log(QStringLiteral("onboarding_step"),
                       {{QStringLiteral("step"), TourModel::name(TourModel::Step::Welcome)}});
}

void OnboardingController::finish(bool completed)
{
    if (m_finished)
        return; // a second click while the window closes
    m_finished = true;
    m_parts.settings.setTourDone(true);
    if (completed)
        m_parts.settings.setWelcomeSeen(true);
    logDone(completed);
    if (m_window)
        m_window->close();
    if (completed && m_parts.showSidebar)
        m_parts.showSidebar(QStringLiteral("onboarding"));
}

void OnboardingController::advance()
{
    if (m_tour->isLast())
        finish(true);
    else
        m_tour->next();
}

void OnboardingController::windowClosed()
{
    if (!m_window)
        return;
    disconnect(m_window, nullptr, this, nullptr);
    m_window.clear();
    if (!m_finished) {
        m_finished = true;
        m_parts.settings.setTourDone(true);
        logDone(false);
    }
    Q_EMIT isOpenChanged();
}

void OnboardingController::logDone(bool completed)
{
    m_parts.events.log(QStringLiteral("onboarding_done"),
                       {{QStringLiteral("result"), completed ? QStringLiteral("completed") : QStringLiteral("skipped")},
                        {QStringLiteral("step"), TourModel::name(m_tour->furthest())}});
}
