#pragma once

#include "core/prompt.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>

class AuthService;
class Firestore;

// The signed-in user's prompts in display order, in step with their documents in the database (the source
// of truth: the server is written first, the local list changed after), cached on disk per account, and
// seeded with the default prompts exactly once per account.
class PromptStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    PromptStore(AuthService &auth, Firestore &database, QObject *parent = nullptr);

    [[nodiscard]] const QList<Prompt> &prompts() const { return m_prompts; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool isSyncing() const { return m_syncing; }

    // Replaces the list with the server's; never throws: a failure lands in errorMessage.
    [[nodiscard]] QCoro::Task<> sync();
    [[nodiscard]] QCoro::Task<> refreshIfStale(double maxAge);
    // Throws AppError; nothing changes locally unless the server accepted.
    [[nodiscard]] QCoro::Task<> save(Prompt prompt);
    [[nodiscard]] QCoro::Task<> remove(Prompt prompt);
    // Swaps with the neighbour `step` away, renumbers locally and writes the two orders in the background.
    void move(const Prompt &prompt, int step);

    // The cached list of the signed-in account, if there is one (read at start-up and after sign-in).
    void loadCache();
    void clear(); // on sign-out: the cache file stays
    [[nodiscard]] static QString cachePath(const QString &uid);
    static void deleteCache(const QString &uid);

    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Whether moves are still being written to the server in the background.
    [[nodiscard]] bool writingOrders() const { return m_writingOrders; }

Q_SIGNALS:
    void promptsChanged();
    void isLoadingChanged();
    void syncFinished(); // a sync ended, whatever its outcome
    void errorMessageChanged();
    // The list could not be saved on this computer (a full disk, a read-only folder): the old cache stays.
    void cacheWriteFailed(const QString &text);

private:
    [[nodiscard]] QString collection() const;
    void setPrompts(QList<Prompt> prompts);
    void setLoading(bool loading);
    void setError(const QString &message);
    void writeCache();
    [[nodiscard]] QCoro::Task<> writeOrders();

    AuthService &m_auth;
    Firestore &m_database;
    QList<Prompt> m_prompts;
    bool m_isLoading = false;
    QString m_errorMessage;
    QDateTime m_lastSync;
    bool m_syncing = false;
    QList<std::pair<QString, double>> m_orderWrites; // document path and order, in the order the moves made them
    bool m_writingOrders = false;
    std::function<QDateTime()> m_now = &QDateTime::currentDateTimeUtc;
};
