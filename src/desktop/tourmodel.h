#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class EventLog;

// Where one opening of the tour stands: the step on screen and the furthest step reached. Every move is
// reported as "onboarding_step", so that it is known how far people read.
class TourModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by OnboardingController")
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(Step furthest READ furthest NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(QString progressText READ progressText NOTIFY stepChanged)
    Q_PROPERTY(QString nextText READ nextText NOTIFY stepChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stepChanged)
    Q_PROPERTY(bool isLast READ isLast NOTIFY stepChanged)

public:
    // The steps in their order; they compare by value.
    enum class Step { Welcome, HowItWorks, Permission, Everywhere, Hotkeys, FindIt, Done };
    Q_ENUM(Step)

    explicit TourModel(EventLog &events, QObject *parent = nullptr);

    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] Step furthest() const { return m_furthest; }
    [[nodiscard]] static int stepCount() { return int(Step::Done) + 1; }
    // "Step 3 of 7".
    [[nodiscard]] QString progressText() const;
    // The footer's main button: "Show me how", "Next" or "Got it, let's go".
    [[nodiscard]] QString nextText() const;
    [[nodiscard]] bool canGoBack() const { return m_step != Step::Welcome; }
    [[nodiscard]] bool isLast() const { return m_step == Step::Done; }

    // Moves to `target`, raising the furthest step when it lies beyond, and reports the move.
    Q_INVOKABLE void go(TourModel::Step target);
    // The neighbours; nothing happens past either end.
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();

    // The step's name in analytics: "welcome", "howItWorks", … "done".
    [[nodiscard]] static QString name(Step step);

Q_SIGNALS:
    void stepChanged();

private:
    EventLog &m_events;
    Step m_step = Step::Welcome;
    Step m_furthest = Step::Welcome;
};
