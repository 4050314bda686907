#include "desktop/statscontroller.h"

#include "core/fmt.h"
#include "core/log.h"
#include "core/timesaved.h"
#include "core/usageservice.h"

#include <QLocale>

#include <cmath>

void DayBarModel::setBars(QList<Bar> bars, double axisMax)
{
    const bool sameRows = bars.size() == m_bars.size();
    if (!sameRows)
        beginResetModel();
    m_bars = std::move(bars);
    m_axisMax = axisMax > 0 ? axisMax : 1;
    if (!sameRows)
        endResetModel();
    else if (!m_bars.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_bars.size()) - 1));
}

int DayBarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_bars.size());
}

QVariant DayBarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Bar &bar = m_bars.at(index.row());
    switch (role) {
    case DateRole:
        return bar.date;
    case ValueRole:
        return bar.value;
    case FractionRole:
        return std::clamp(bar.value / m_axisMax, 0.0, 1.0);
    case AxisLabelRole:
        return bar.axisLabel;
    case ToolTipRole:
    case Qt::ToolTipRole:
        return bar.toolTip;
    default:
        return {};
    }
}

QHash<int, QByteArray> DayBarModel::roleNames() const
{
    return {{DateRole, "date"},
            {ValueRole, "value"},
            {FractionRole, "fraction"},
            {AxisLabelRole, "axisLabel"},
            {ToolTipRole, "toolTip"}};
}

StatsController::StatsController(UsageService &usage, QObject *parent)
    : QObject(parent)
    , m_usage(usage)
{
    connect(&usage, &UsageService::changed, this, &StatsController::rebuild);
    rebuild();
}

void StatsController::setMetric(Metric metric)
{
    if (metric == m_metric)
        return;
    m_metric = metric;
    Q_EMIT metricChanged();
    rebuild();
}

QString StatsController::metricLabel(Metric metric)
{
    switch (metric) {
    case Metric::Time:
        return QStringLiteral("Time saved");
    case Metric::Tokens:
        return QStringLiteral("Tokens");
    case Metric::Runs:
        return QStringLiteral("Prompts run");
    }
    return {};
}

QString StatsController::unknownText()
{
    // Figures that never arrived are not zeros: a quiet week would be a wrong answer.
    return QStringLiteral("Unknown");
}

QString StatsController::weekTime() const
{
    return m_usage.statsKnown() ? TimeSaved::format(m_usage.totals(7).seconds) : unknownText();
}

QString StatsController::monthTime() const
{
    return m_usage.statsKnown() ? TimeSaved::format(m_usage.totals(30).seconds) : unknownText();
}

QString StatsController::weekTokens() const
{
    return m_usage.statsKnown() ? Fmt::compact(m_usage.totals(7).tokens) : unknownText();
}

QString StatsController::monthTokens() const
{
    return m_usage.statsKnown() ? Fmt::compact(m_usage.totals(30).tokens) : unknownText();
}

QString StatsController::weekRuns() const
{
    return m_usage.statsKnown() ? QString::number(m_usage.totals(7).runs) : unknownText();
}

QString StatsController::monthRuns() const
{
    return m_usage.statsKnown() ? QString::number(m_usage.totals(30).runs) : unknownText();
}

double StatsController::niceMax(double largest)
{
    if (!(largest > 0))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(largest)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= largest * (1 - 1e-9))
            return step * power;
    }
    return 10 * power;
}

QString StatsController::axisMaxText() const
{
    const double top = m_days.axisMax();
    return m_metric == Metric::Tokens ? Fmt::compact(qint64(top)) : QLocale::c().toString(top, 'g', 6);
}

void StatsController::rebuild()
{
    const QLocale c = QLocale::c();
    QList<DayBarModel::Bar> bars;
    double largest = 0;
    const QList<DayPoint> series = m_usage.series(30);
    for (qsizetype i = 0; i < series.size(); ++i) {
        const DayPoint &point = series.at(i);
        DayBarModel::Bar bar;
        bar.date = point.date;
        const QString day = c.toString(point.date.date(), QStringLiteral("MMM d"));
        switch (m_metric) {
        case Metric::Time:
            bar.value = double(point.stat.seconds) / 60.0;
            bar.toolTip = QStringLiteral("%1: %2 saved").arg(day, TimeSaved::format(point.stat.seconds));
            break;
        case Metric::Tokens:
            bar.value = double(point.stat.tokens);
            bar.toolTip = QStringLiteral("%1: %2 tokens").arg(day, c.toString(point.stat.tokens));
            break;
        case Metric::Runs:
            bar.value = double(point.stat.runs);
            bar.toolTip = point.stat.runs == 1 ? QStringLiteral("%1: 1 prompt run").arg(day)
                                               : QStringLiteral("%1: %2 prompts run").arg(day).arg(point.stat.runs);
            break;
        }
        // A label every seven days, the newest day among them.
        if ((series.size() - 1 - i) % 7 == 0)
            bar.axisLabel = day;
        largest = std::max(largest, bar.value);
        bars.append(bar);
    }
    m_days.setBars(std::move(bars), niceMax(largest));
    Q_EMIT figuresChanged();
}

void StatsController::refresh()
{
    Log::detach(refreshNow(), "Refreshing the statistics", lcDesktop());
}

QCoro::Task<> StatsController::refreshNow()
{
    rebuild();
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    co_await m_usage.refresh();
    m_refreshing = false;
    Q_EMIT refreshingChanged();
    rebuild();
}
