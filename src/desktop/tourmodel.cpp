#include "desktop/tourmodel.h"

#include "core/eventlog.h"

#include <QMetaEnum>

TourModel::TourModel(EventLog &events, QObject *parent)
    : QObject(parent)
    , m_events(events)
{ }

QString TourModel::progressText() const
{
    return QStringLiteral("Step %1 of %2").arg(int(m_step) + 1).arg(stepCount());
}

QString TourModel::nextText() const
{
    switch (m_step) {
    case Step::Welcome:
        return QStringLiteral("Show me how");
    case Step::Done:
        return QStringLiteral("Got it, let's go");
    default:
        return QStringLiteral("Next");
    }
}

void TourModel::go(Step target)
{
    if (int(target) < 0 || int(target) >= stepCount())
        return;
    m_step = target;
    if (m_furthest < target)
        m_furthest = target;
    Q_EMIT stepChanged();
    m_events.log(QStringLiteral("onboarding_step"), {{QStringLiteral("step"), name(target)}});
}

void TourModel::next()
{
    if (m_step != Step::Done)
        go(Step(int(m_step) + 1));
}

void TourModel::back()
{
    if (m_step != Step::Welcome)
        go(Step(int(m_step) - 1));
}

QString TourModel::name(Step step)
{
    // The enumerators' names with a lower-case first letter: "howItWorks".
    QString key = QString::fromLatin1(QMetaEnum::fromType<Step>().valueToKey(int(step)));
    if (!key.isEmpty())
        key[0] = key[0].toLower();
    return key;
}
