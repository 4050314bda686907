#pragma once

#include "desktop/qmlinstance.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class UsageService;

// One bar of the Stats chart: a UTC day of the last thirty, in the chosen measure.
class DayBarModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Stats pane's chart days")

public:
    enum Role {
        DateRole = Qt::UserRole + 1, // the start of the UTC day
        ValueRole, // in the measure: minutes (fractional), tokens or runs
        FractionRole, // value over the axis maximum, 0 to 1
        AxisLabelRole, // "Mar 7" on every seventh day, else empty
        ToolTipRole, // the day and its value in words
    };

    struct Bar
    {
        QDateTime date;
        double value = 0;
        QString axisLabel;
        QString toolTip;
    };

    using QAbstractListModel::QAbstractListModel;

    void setBars(QList<Bar> bars, double axisMax);
    [[nodiscard]] const QList<Bar> &bars() const { return m_bars; }
    [[nodiscard]] double axisMax() const { return m_axisMax; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<Bar> m_bars;
    double m_axisMax = 1;
};

// The Stats pane: seven- and thirty-day figures and the thirty-day chart of one measure, from the same
// numbers as `scrivlo stats` (UsageService, both buckets summed).
class StatsController : public QObject, public QmlInstance<StatsController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Metric metric READ metric WRITE setMetric NOTIFY metricChanged)
    Q_PROPERTY(QString weekTime READ weekTime NOTIFY figuresChanged)
    Q_PROPERTY(QString monthTime READ monthTime NOTIFY figuresChanged)
    Q_PROPERTY(QString weekTokens READ weekTokens NOTIFY figuresChanged)
    Q_PROPERTY(QString monthTokens READ monthTokens NOTIFY figuresChanged)
    Q_PROPERTY(QString weekRuns READ weekRuns NOTIFY figuresChanged)
    Q_PROPERTY(QString monthRuns READ monthRuns NOTIFY figuresChanged)
    Q_PROPERTY(DayBarModel *days READ days CONSTANT)
    Q_PROPERTY(QString axisMaxText READ axisMaxText NOTIFY figuresChanged)
    Q_PROPERTY(bool showsMinutesCaption READ showsMinutesCaption NOTIFY metricChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    enum class Metric { Time, Tokens, Runs };
    Q_ENUM(Metric)

    explicit StatsController(UsageService &usage, QObject *parent = nullptr);

    [[nodiscard]] Metric metric() const { return m_metric; }
    void setMetric(Metric metric);
    // "Time saved", "Tokens", "Prompts run".
    [[nodiscard]] Q_INVOKABLE static QString metricLabel(StatsController::Metric metric);

    // What a figure reads while the account's statistics could not be read.
    [[nodiscard]] static QString unknownText();
    [[nodiscard]] QString weekTime() const;
    [[nodiscard]] QString monthTime() const;
    [[nodiscard]] QString weekTokens() const;
    [[nodiscard]] QString monthTokens() const;
    [[nodiscard]] QString weekRuns() const;
    [[nodiscard]] QString monthRuns() const;
    [[nodiscard]] DayBarModel *days() { return &m_days; }
    [[nodiscard]] QString axisMaxText() const;
    [[nodiscard]] bool showsMinutesCaption() const { return m_metric == Metric::Time; }
    [[nodiscard]] bool refreshing() const { return m_refreshing; }

    // The figures again from the local counts (the day may have changed), then from the account.
    Q_INVOKABLE void refresh();
    [[nodiscard]] QCoro::Task<> refreshNow();
    // The figures and bars from the local counts now.
    void rebuild();

    // The top of the chart's axis for the largest value: 1, 2 or 5 times a power of ten at or above it.
    [[nodiscard]] static double niceMax(double largest);

Q_SIGNALS:
    void metricChanged();
    void figuresChanged();
    void refreshingChanged();

private:
    UsageService &m_usage;
    Metric m_metric = Metric::Time;
    DayBarModel m_days;
    bool m_refreshing = false;
};
