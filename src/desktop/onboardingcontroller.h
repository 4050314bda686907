#pragma once

#include "desktop/qmlinstance.h"
#include "desktop/tourmodel.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class EventLog;
class WindowManager;

// The onboarding tour's window and its end. One window at a time: asked again, the open one comes to the
// front as it is. Every opening starts a fresh model at the first step and ends in exactly one
// "onboarding_done": "completed" by the last step's button, "skipped" by "Skip tour" or the close button.
// Either way the tour counts as done, so that it opens by itself only until the user has ended it once.
class OnboardingController : public QObject, public QmlInstance<OnboardingController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(TourModel *tour READ tour NOTIFY tourChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    struct Parts
    {
        WindowManager &windows;
        AppSettings &settings;
        EventLog &events;
        // The visible area of the screen the user works on (the text bridge's choice), or nothing.
        std::function<std::optional<QRect>()> workingArea;
        // Shows the sidebar, saying what opened it.
        std::function<void(const QString &source)> showSidebar;
    };

    explicit OnboardingController(Parts parts, QObject *parent = nullptr);
    ~OnboardingController() override;

    // Opens the tour, or brings the open one to the front without changing its step.
    Q_INVOKABLE void show();
    // Ends the tour: completed by the last step's button, not completed by "Skip tour".
    Q_INVOKABLE void finish(bool completed);
    // The footer's main button: the next step, or the end on the last one.
    Q_INVOKABLE void advance();

    [[nodiscard]] TourModel *tour() const { return m_tour.get(); }
    [[nodiscard]] bool isOpen() const { return m_window != nullptr; }
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] QWindow *window() const { return m_window; }

    // The tour window's size.
    static constexpr QSize kSize{880, 600};

Q_SIGNALS:
    void tourChanged();
    void isOpenChanged();

private:
    // The window went away: by its close button, the tour is skipped.
    void windowClosed();
    void logDone(bool completed);

    Parts m_parts;
    std::unique_ptr<TourModel> m_tour;
    QPointer<QWindow> m_window;
    bool m_finished = false;
};
