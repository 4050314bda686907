#include "core/usageservice.h"

#include "core/apperror.h"
#include "core/http.h"
#include "core/log.h"
#include "core/usagebackend.h"

#include <QCoro/QCoroSignal>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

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
    connect(&HTTP::traffic(), &HTTP::Traffic::changed, this, &UsageService::checkHandedOff);
}

QString UsageService::dayKey(const QDateTime &instant)
{
    return QLocale::c().toString(instant.toUTC().date(), QStringLiteral("yyyy-MM-dd"));
}

void UsageService::recordOwnKey(qint64 tokens, qint64 seconds)
{
    const QString day = today();
    m_ownKey[day] += DayStat{1, tokens, seconds};
    Q_EMIT changed();
    if (m_backend && m_backend->isAvailable())
        Log::detach(sendOwnKey(day, DayStat{1, tokens, seconds}), "Counting the run in the account");
}

QCoro::Task<> UsageService::sendOwnKey(QString day, DayStat add)
{
    ++m_pending; // before the first suspension: the task starts at once
    bool writing = false;
    try {
        co_await m_backend->prepare();
        ++m_writing;
        writing = true;
        co_await m_backend->increment(day, add);
    } catch (const std::exception &error) {
        Log::swallowed(error, "Counting the run in the account", lcCore()); // attempted once; the local count stays
    }
    if (writing)
        --m_writing;
    if (--m_pending == 0)
        Q_EMIT settled();
    checkHandedOff();
}

void UsageService::checkHandedOff()
{
    // Said once per wait: a signal queued twice for one awaiter would wake it after it is gone.
    if (m_settling > 0 && handedOff()) {
        m_settling = 0;
        Q_EMIT handedOffNow();
    }
}

bool UsageService::handedOff() const
{
    // Every recording has started its own request (it no longer waits for its token), and every request
    // under way is written out.
    const HTTP::Traffic &traffic = HTTP::traffic();
    return m_pending == 0 || (m_writing == m_pending && traffic.inFlight() > 0 && traffic.unsent() == 0);
}

QCoro::Task<> UsageService::settle(std::chrono::milliseconds limit)
{
    if (handedOff())
        co_return;
    ++m_settling;
    const auto done = co_await qCoro(this, &UsageService::handedOffNow, limit);
    if (!done) {
        m_settling = std::max(0, m_settling - 1);
        qCDebug(lcCore) << "Gave up waiting for" << m_pending << "usage recordings";
    }
}

QCoro::Task<> UsageService::refresh()
{
    m_refreshError.reset();
    if (!m_backend || !m_backend->isAvailable())
        co_return;
    const QString since = dayKey(m_now().addSecs(-29 * 86400));
    const QString daily = QStringLiteral("daily");
    const QString byok = QStringLiteral("byok");
    // Both reads are under way before either is awaited.
    auto hosted = m_backend->read(daily, since);
    auto own = m_backend->read(byok, since);
    std::optional<QMap<QString, DayStat>> hostedDays, ownDays;
    try {
        hostedDays = co_await hosted;
    } catch (const std::exception &error) {
        Log::swallowed(error, "Reading the hosted usage", lcCore()); // the bucket stays as it was
        m_refreshError = describeError(error);
    }
    try {
        ownDays = co_await own;
    } catch (const std::exception &error) {
        Log::swallowed(error, "Reading the own-key usage", lcCore()); // the bucket stays as it was
        if (!m_refreshError)
            m_refreshError = describeError(error);
    }
    if (hostedDays)
        m_scrivlo = std::move(*hostedDays);
    if (ownDays)
        m_ownKey = std::move(*ownDays);
    m_hostedUnknown = !hostedDays && (m_hostedUnknown || !m_loaded);
    m_ownUnknown = !ownDays && (m_ownUnknown || !m_loaded);
    m_loaded = true;
    Q_EMIT changed();
}

void UsageService::applyServerRun(qint64 tokens, qint64 seconds, std::optional<qint64> remaining)
{
    DayStat &stat = m_scrivlo[today()];
    stat.runs = remaining ? dailyAllowance - *remaining : stat.runs + 1;
    if (remaining)
        m_hostedUnknown = false; // the service's own count of today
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
    m_hostedUnknown = false;
    m_ownUnknown = false;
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

QString UsageService::leftTodayText() const
{
    return QStringLiteral("%1 of %2 left today").arg(remainingToday()).arg(dailyAllowance);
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
        QDateTime start
            = QDateTime(QDate::fromString(key, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), QTimeZone::utc());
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
