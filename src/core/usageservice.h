#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

// Runs, tokens and seconds saved on one UTC day.
struct DayStat
{
    qint64 runs = 0;
    qint64 tokens = 0;
    qint64 seconds = 0;

    friend bool operator==(const DayStat &, const DayStat &) = default;
    DayStat &operator+=(const DayStat &other);
};

// One day of a chart: the start of the UTC day and its stat.
struct DayPoint
{
    QDateTime date;
    DayStat stat;
};

class UsageBackend;

// Usage counters of the last thirty UTC days, in two buckets: runs on the hosted service and runs with the
// user's own key. Recording is local and immediate; the database side joins when an account is signed in.
class UsageService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 usedToday READ usedToday NOTIFY changed)
    Q_PROPERTY(qint64 remainingToday READ remainingToday NOTIFY changed)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)
    Q_PROPERTY(bool todayKnown READ todayKnown NOTIFY changed)

public:
    static constexpr qint64 dailyAllowance = 50;

    explicit UsageService(QObject *parent = nullptr);

    // "yyyy-MM-dd" of the UTC calendar day of `instant`.
    [[nodiscard]] static QString dayKey(const QDateTime &instant);

    // The account's documents; without one (signed out) counting stays local.
    void setBackend(UsageBackend *backend) { m_backend = backend; }
    // Reloads both buckets of the last thirty days from the account; a failed read keeps its bucket and
    // leaves its message in refreshError() until the next refresh.
    [[nodiscard]] QCoro::Task<> refresh();
    [[nodiscard]] const std::optional<QString> &refreshError() const { return m_refreshError; }

    // Counts one own-key run today at once, and in the account's document in the background when one is
    // signed in: a slow or failing database never holds up or fails the run.
    void recordOwnKey(qint64 tokens, qint64 seconds);
    // Waits, for at most `limit`, until the background recordings are handed off (before a process exits):
    // each is done, or its request is written out whole, so that the database counts the run without this
    // process staying for the answer.
    [[nodiscard]] QCoro::Task<> settle(std::chrono::milliseconds limit);
    [[nodiscard]] int pendingRecordings() const { return m_pending; }
    // Counts one hosted run; with `remaining`, today's count follows the service's own: 50 − remaining.
    void applyServerRun(qint64 tokens, qint64 seconds, std::optional<qint64> remaining);
    // Today's hosted allowance is used up: the count becomes at least 50.
    void markLimitReached();
    void clear();

    [[nodiscard]] qint64 usedToday() const;
    [[nodiscard]] qint64 remainingToday() const;
    // Today's free runs as every view counts them, by what is left: "45 of 50 left today".
    [[nodiscard]] QString leftTodayText() const;
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // False while the account's count of hosted runs could not be read (and no hosted run said it since):
    // today's figure is then unknown, not zero.
    [[nodiscard]] bool todayKnown() const { return !m_hostedUnknown; }
    // False while either bucket could not be read: the statistics are then unknown, not zero.
    [[nodiscard]] bool statsKnown() const { return !m_hostedUnknown && !m_ownUnknown; }
    [[nodiscard]] const QMap<QString, DayStat> &scrivlo() const { return m_scrivlo; }
    [[nodiscard]] const QMap<QString, DayStat> &ownKey() const { return m_ownKey; }

    // `days` points ending today, oldest first, each the sum of both buckets.
    [[nodiscard]] QList<DayPoint> series(int days) const;
    [[nodiscard]] DayStat totals(int days) const;

    // Tests move time; the app leaves the system clock.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    void changed();
    void settled(); // the last background recording is done
    void handedOffNow(); // what settle() waits for has happened

private:
    [[nodiscard]] QString today() const { return dayKey(m_now()); }
    [[nodiscard]] QCoro::Task<> sendOwnKey(QString day, DayStat add);
    [[nodiscard]] bool handedOff() const;
    void checkHandedOff();

    QMap<QString, DayStat> m_scrivlo;
    QMap<QString, DayStat> m_ownKey;
    bool m_loaded = false;
    // A bucket whose read failed before any read of it succeeded: what it holds is not the account's.
    bool m_hostedUnknown = false;
    bool m_ownUnknown = false;
    int m_pending = 0;
    int m_writing = 0; // recordings whose own request has started
    int m_settling = 0; // settle() calls waiting for the hand-off
    std::optional<QString> m_refreshError;
    UsageBackend *m_backend = nullptr;
    std::function<QDateTime()> m_now = &QDateTime::currentDateTimeUtc;
};
