#pragma once

#include <QJsonObject>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The last run's result, as the result card shows it.
struct RunOutcome
{
    Q_GADGET
    QML_VALUE_TYPE(runOutcome)
    Q_PROPERTY(QString promptTitle MEMBER promptTitle CONSTANT)
    Q_PROPERTY(QString output MEMBER output CONSTANT)
    Q_PROPERTY(QString appName READ appNameText CONSTANT)
    Q_PROPERTY(bool replaced MEMBER replaced CONSTANT)
    Q_PROPERTY(bool fromSelection MEMBER fromSelection CONSTANT)
    Q_PROPERTY(qint64 secondsSaved MEMBER secondsSaved CONSTANT)
    Q_PROPERTY(QString timeSaved READ timeSaved CONSTANT)
    Q_PROPERTY(bool pasteFailed MEMBER pasteFailed CONSTANT)
    Q_PROPERTY(QString problem READ problem CONSTANT)

public:
    QString promptTitle;
    QString output; // the cleaned answer, without the edge whitespace a replacement adds
    std::optional<QString> appName;
    bool replaced = false;
    bool fromSelection = false;
    qint64 secondsSaved = 0;
    // The paste went out but the application never fetched the answer; it waits on the clipboard and here.
    bool pasteFailed = false;

    [[nodiscard]] QString appNameText() const { return appName.value_or(QString()); }
    [[nodiscard]] QString timeSaved() const; // "2m"
    [[nodiscard]] QString problem() const { return pasteFailed ? pasteFailedText() : QString(); }
    [[nodiscard]] static QString pasteFailedText() { return QStringLiteral("Couldn't paste; the answer is here"); }
    // For `scrivlo --status`.
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const RunOutcome &, const RunOutcome &) = default;
};
