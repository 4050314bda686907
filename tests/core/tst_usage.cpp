#include "core/http.h"
#include "core/timesaved.h"
#include "core/usagebackend.h"
#include "core/usageservice.h"
#include "loopbackserver.h"
#include "taskrunner.h"

#include <QCoro/QCoroSignal>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using TestSupport::LoopbackServer;
using TestSupport::runTask;
using TestSupport::ScriptedReply;

namespace {

// An account whose usage document is one real request to `url`; with `held`, the write first waits for
// its token until released().
class LoopbackBackend : public QObject, public UsageBackend
{
    Q_OBJECT

public:
    QUrl url;
    bool held = false;

    bool isAvailable() const override { return true; }
    QCoro::Task<> prepare() override
    {
        if (held)
            co_await qCoro(this, &LoopbackBackend::released);
    }
    QCoro::Task<> increment(QString day, DayStat add) override
    {
        const QJsonObject count{{QStringLiteral("day"), day}, {QStringLiteral("runs"), add.runs}};
        co_await HTTP::json(url, QByteArrayLiteral("POST"), {}, count, 2);
    }
    QCoro::Task<QMap<QString, DayStat>> read(QString, QString) override { co_return {}; }

Q_SIGNALS:
    void released();
};

} // namespace

// Time saved per run, and the daily counters in UTC days.
class TestUsage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondsSaved_data();
    void secondsSaved();
    void format_data();
    void format();
    void dayKeysAreUTC();
    void hostedRunsFollowTheService();
    void seriesSumsBothBucketsEndingToday();
    void clearForgetsEverything();
    void settleWaitsOnlyUntilTheCountIsOut_data();
    void settleWaitsOnlyUntilTheCountIsOut();
};

void TestUsage::secondsSaved_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("100 words in 12 s") << QStringLiteral("word ").repeated(100) << 12.0 << qint64(348);
    QTest::newRow("3 words in 20 s") << "one two three" << 20.0 << qint64(0);
    QTest::newRow("empty") << "" << 0.0 << qint64(0);
    QTest::newRow("half rounds away from zero") << QStringLiteral("w ").repeated(10) << 25.5 << qint64(11); // 36 - 25.5
    QTest::newRow("any whitespace separates")
        << QStringLiteral("a\nb\tc\u00a0d\u2003e  \n\n f") << 0.0 << qint64(22); // 6 words = 21.6
}

void TestUsage::secondsSaved()
{
    QFETCH(QString, output);
    QFETCH(double, elapsed);
    QFETCH(qint64, seconds);
    QCOMPARE(TimeSaved::seconds(output, elapsed), seconds);
}

void TestUsage::format_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    const QList<std::pair<qint64, const char *>> cases{
        {-5, "-5s"},  {0, "0s"},       {59, "59s"},      {60, "1m"},   {119, "1m"},      {3599, "59m"},
        {3600, "1h"}, {3660, "1h 1m"}, {5400, "1h 30m"}, {7200, "2h"}, {90061, "25h 1m"}};
    for (const auto &[seconds, text] : cases)
        QTest::newRow(text) << seconds << QString::fromLatin1(text);
}

void TestUsage::format()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(TimeSaved::format(seconds), text);
}

void TestUsage::dayKeysAreUTC()
{
    // 20:00 on the 6th, five hours west of UTC, is already the 7th in UTC.
    const QDateTime evening(QDate(2026, 3, 6), QTime(20, 0), QTimeZone(-5 * 3600));
    QCOMPARE(UsageService::dayKey(evening), QStringLiteral("2026-03-07"));

    UsageService usage;
    usage.setClock([evening] { return evening.toUTC(); });
    usage.recordOwnKey(10, 20);
    runTask(usage.settle(std::chrono::seconds(10)));
    QCOMPARE(usage.ownKey().keys(), QStringList{"2026-03-07"});
}

void TestUsage::hostedRunsFollowTheService()
{
    UsageService usage;
    QCOMPARE(usage.usedToday(), 0);
    usage.applyServerRun(5, 7, std::nullopt);
    usage.applyServerRun(5, 7, std::nullopt);
    QCOMPARE(usage.usedToday(), 2);
    usage.applyServerRun(1, 1, 47); // runs made elsewhere count too
    QCOMPARE(usage.usedToday(), 3);
    QCOMPARE(usage.leftTodayText(), QStringLiteral("47 of 50 left today"));
    usage.applyServerRun(1, 1, 0);
    QCOMPARE(usage.usedToday(), 50);
    QCOMPARE(usage.remainingToday(), 0);

    UsageService limited;
    limited.markLimitReached();
    QCOMPARE(limited.usedToday(), 50);
    limited.applyServerRun(0, 0, -3); // a count above the allowance stays
    limited.markLimitReached();
    QCOMPARE(limited.usedToday(), 53);
    QCOMPARE(limited.remainingToday(), 0);
    QCOMPARE(limited.leftTodayText(), QStringLiteral("0 of 50 left today")); // never below nothing
    QCOMPARE(limited.totals(1), (DayStat{53, 0, 0}));
}

void TestUsage::seriesSumsBothBucketsEndingToday()
{
    QDateTime now(QDate(2026, 1, 2), QTime(0, 30), QTimeZone::utc());
    UsageService usage;
    usage.setClock([&now] { return now; });
    usage.applyServerRun(100, 60, 49);
    usage.recordOwnKey(10, 5);
    runTask(usage.settle(std::chrono::seconds(10)));
    now = now.addDays(-2); // two days earlier, across the new year
    usage.recordOwnKey(1, 1);
    runTask(usage.settle(std::chrono::seconds(10)));
    now = now.addDays(2);

    const QList<DayPoint> week = usage.series(7);
    QCOMPARE(week.size(), 7);
    QCOMPARE(week.last().date, QDateTime(QDate(2026, 1, 2), QTime(0, 0), QTimeZone::utc()));
    QCOMPARE(week.first().date, QDateTime(QDate(2025, 12, 27), QTime(0, 0), QTimeZone::utc()));
    QCOMPARE(week.last().stat, (DayStat{2, 110, 65}));
    QCOMPARE(week[4].stat, (DayStat{1, 1, 1}));
    QCOMPARE(usage.totals(7), (DayStat{3, 111, 66}));
    QCOMPARE(usage.totals(1), (DayStat{2, 110, 65}));
    QVERIFY(usage.series(0).isEmpty());
    QCOMPARE(usage.totals(0), DayStat{});
}

void TestUsage::clearForgetsEverything()
{
    UsageService usage;
    usage.applyServerRun(1, 1, std::nullopt);
    usage.recordOwnKey(1, 1);
    runTask(usage.settle(std::chrono::seconds(10)));
    usage.clear();
    QVERIFY(usage.scrivlo().isEmpty() && usage.ownKey().isEmpty());
    QVERIFY(!usage.isLoaded());
    QCOMPARE(usage.totals(30), DayStat{});
}

void TestUsage::settleWaitsOnlyUntilTheCountIsOut_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("the count is out, its answer hangs") << false;
    QTest::newRow("the count still waits for its token") << true;
}

// A process about to exit stays until its runs' counts have gone out, not for the database's answer (the
// database acts on a request it has whole); a count that cannot go out is given up after the limit.
void TestUsage::settleWaitsOnlyUntilTheCountIsOut()
{
    QFETCH(bool, held);
    auto server = std::make_unique<LoopbackServer>();
    server->on("POST", QStringLiteral("/count"), ScriptedReply::fault(ScriptedReply::Fault::Hang));
    LoopbackBackend backend;
    backend.url = server->url(QStringLiteral("/count"));
    backend.held = held;
    UsageService usage;
    usage.setBackend(&backend);

    usage.recordOwnKey(10, 20);
    runTask(usage.settle(held ? 300ms : 60s));
    QCOMPARE(usage.pendingRecordings(), 1); // its answer (or its token) never came, and was not waited for
    QTRY_COMPARE(server->requests(QStringLiteral("/count")).size(), held ? 0 : 1);
    QCOMPARE(usage.ownKey().value(UsageService::dayKey(QDateTime::currentDateTimeUtc())), (DayStat{1, 10, 20}));

    // The recording ends before its backend goes: its server closes, or its token comes for a closed port.
    server.reset();
    Q_EMIT backend.released();
    QTRY_COMPARE(usage.pendingRecordings(), 0);
    usage.setBackend(nullptr);
}

QTEST_GUILESS_MAIN(TestUsage)
#include "tst_usage.moc"
