#include "core/usageservice.h"

#include <QLocale>
#include <QTimeZone>

DayStat &DayStat::operator+=(const DayStat &other)
{
    runs += other.runs;
    tokens += other.tokens;
    seconds += other.seconds;
    return *this;
}

UsageService::UsageService(QObject *parent)
    : QObject(parent)
{
}

QString UsageService::dayKey(const QDateTime &instant)
{
    return QLocale::c().toString(instant.toUTC().date(), QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<> UsageService::recordOwnKey(qint64 tokens, qint64 seconds)
{
    DayStat &stat = m_ownKey[today()];
    stat += DayStat{1, tokens, seconds};
    Q_EMIT changed();
    co_return;
}

void UsageService::applyServerRun(qint64 tokens, qint64 seconds, std::optional<qint64> remaining)
{
    DayStat &stat = m_scrivlo[today()];
    stat.runs = remaining ? dailyAllowance - *remaining : stat.runs + 1;
    stat.tokens += tokens;
    stat.seconds += seconds;
    Q_EMIT changed();
}

void UsageService::markLimitReached()
{
    DayStat &stat = m_scrivlo[today()];
    stat.runs = std::max(stat.runs, dailyAllowance);
    Q_EMIT changed();
}

void UsageService::clear()
{
    m_scrivlo.clear();
    m_ownKey.clear();
    m_loaded = false;
    Q_EMIT changed();
}

qint64 UsageService::usedToday() const
{
    return m_scrivlo.value(today()).runs;
}

qint64 UsageService::remainingToday() const
{
    return std::max<qint64>(0, dailyAllowance - usedToday());
}

QList<DayPoint> UsageService::series(int days) const
{
    QList<DayPoint> points;
    const QDateTime now = m_now();
    for (int offset = -(days - 1); offset <= 0 && days > 0; ++offset) {
        const QDateTime instant = now.addSecs(qint64(offset) * 86400);
        const QString key = dayKey(instant);
        DayStat stat = m_scrivlo.value(key);
        stat += m_ownKey.value(key);
        QDateTime start = QDateTime(QDate::fromString(key, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), QTimeZone::utc());
        points.append({start.isValid() ? start : instant, stat});
    }
    return points;
}

DayStat UsageService::totals(int days) const
{
    DayStat sum;
    for (const DayPoint &point : series(days))
        sum += point.stat;
    return sum;
}
