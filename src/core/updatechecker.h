#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <optional>

class AppSettings;

// A newer version and where to get it.
struct UpdateInfo
{
    QString version;
    QUrl page; // empty when the feed names none
};

// Asks the update feed whether a newer Scrivlo exists: when the user asks, and by itself a little after
// launch and then daily while automatic checks are on (the default).
class UpdateChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY automaticChanged)

public:
    explicit UpdateChecker(AppSettings &settings, QObject *parent = nullptr);

    // The newer version, or nothing when this one is the newest. Throws AppError.
    [[nodiscard]] QCoro::Task<std::optional<UpdateInfo>> check();
    // Starts the automatic checks; a newer version is announced once per version.
    void start();

    [[nodiscard]] bool automatic() const;
    void setAutomatic(bool on);

    // What a check says when the server has no update feed at all.
    [[nodiscard]] static QString noFeedText();
    [[nodiscard]] static bool isNewer(const QString &candidate, const QString &current);
    // The feed's offer when it is newer than `current`; throws AppError for a feed that can't be read.
    [[nodiscard]] static std::optional<UpdateInfo> readFeed(int status, const std::optional<QJsonValue> &body,
                                                            const QString &current);

Q_SIGNALS:
    void automaticChanged();
    void updateAvailable(const UpdateInfo &info);

private:
    [[nodiscard]] QCoro::Task<> checkQuietly();

    AppSettings &m_settings;
    QTimer m_timer;
    QString m_announced;
};
