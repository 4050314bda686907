#include "cloud/promptstore.h"

#include "cloud/authservice.h"
#include "cloud/firestore.h"
#include "core/apperror.h"
#include "core/defaultprompts.h"
#include "core/log.h"
#include "core/safefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Thousands of prompts fit in far less; a larger file is not Scrivlo's cache and is not read.
constexpr qint64 kMaxCacheSize = 8 * 1024 * 1024;

void sortByOrder(QList<Prompt> &prompts)
{
    std::stable_sort(prompts.begin(), prompts.end(),
                     [](const Prompt &a, const Prompt &b) { return a.order < b.order; });
}

} // namespace

PromptStore::PromptStore(AuthService &auth, Firestore &database, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_database(database)
{ }

QString PromptStore::collection() const
{
    return QStringLiteral("users/") + m_auth.user()->uid + QStringLiteral("/prompts");
}

void PromptStore::setPrompts(QList<Prompt> prompts)
{
    m_prompts = std::move(prompts);
    Q_EMIT promptsChanged();
}

void PromptStore::setLoading(bool loading)
{
    if (std::exchange(m_isLoading, loading) != loading)
        Q_EMIT isLoadingChanged();
}

void PromptStore::setError(const QString &message)
{
    if (std::exchange(m_errorMessage, message) != message)
        Q_EMIT errorMessageChanged();
}

QCoro::Task<> PromptStore::sync()
{
    if (!m_auth.isSignedIn() || m_syncing)
        co_return;
    m_syncing = true;
    m_lastSync = m_now();
    setLoading(m_prompts.isEmpty());
    const QString uid = m_auth.user()->uid;
    const QString prompts = collection();
    const QString profile = QStringLiteral("users/") + uid;
    try {
        QList<Prompt> list;
        // Results of co_await are held in a variable first: GCC 12 ends temporaries of a range-for early
        // in coroutines.
        const QList<Firestore::Document> documents = co_await m_database.list(prompts);
        for (const Firestore::Document &document : documents)
            if (auto prompt = Prompt::from(document.id, document.fields))
                list.append(std::move(*prompt));

        // Seeding is for an account without documents, never for one whose documents we could not read.
        if (documents.isEmpty()) {
            const auto fields = co_await m_database.get(profile);
            const bool seeded = fields && fields->value(QStringLiteral("seeded")).typeId() == QMetaType::Bool
                && fields->value(QStringLiteral("seeded")).toBool();
            if (!seeded) {
                list = DefaultPrompts::make();
                for (const Prompt &prompt : list)
                    co_await m_database.set(prompts + u'/' + prompt.id, prompt.firestoreFields(), false);
                const QVariantMap flag{{QStringLiteral("seeded"), true}};
                co_await m_database.set(profile, flag, true);
            }
        }
        sortByOrder(list);
        // A sign-out while the answer was on its way must not bring the old account's prompts back.
        if (m_auth.isSignedIn() && m_auth.user()->uid == uid) {
            setPrompts(std::move(list));
            setError({});
            writeCache();
        }
    } catch (const std::exception &error) {
        Log::swallowed(error, "Prompt sync", lcCloud());
        setError(describeError(error));
    }
    setLoading(false);
    m_syncing = false;
    Q_EMIT syncFinished();
}

QCoro::Task<> PromptStore::refreshIfStale(double maxAge)
{
    if (!m_auth.isSignedIn() || m_syncing)
        co_return;
    if (m_lastSync.isValid() && m_lastSync.msecsTo(m_now()) <= qint64(maxAge * 1000))
        co_return;
    co_await sync();
}

QCoro::Task<> PromptStore::save(Prompt prompt)
{
    if (!m_auth.isSignedIn())
        throw AppError::message(QStringLiteral("Please sign in first."));
    const auto existing
        = std::find_if(m_prompts.begin(), m_prompts.end(), [&](const Prompt &p) { return p.id == prompt.id; });
    if (existing == m_prompts.end()) {
        const auto largest = std::max_element(m_prompts.begin(), m_prompts.end(),
                                              [](const Prompt &a, const Prompt &b) { return a.order < b.order; });
        prompt.order = largest == m_prompts.end() ? 0 : largest->order + 1;
    }
    const QString path = collection() + u'/' + prompt.id;
    co_await m_database.set(path, prompt.firestoreFields(), false);

    QList<Prompt> list = m_prompts;
    const auto same = std::find_if(list.begin(), list.end(), [&](const Prompt &p) { return p.id == prompt.id; });
    if (same != list.end())
        *same = prompt;
    else
        list.append(prompt);
    sortByOrder(list);
    setPrompts(std::move(list));
    writeCache();
}

QCoro::Task<> PromptStore::remove(Prompt prompt)
{
    if (!m_auth.isSignedIn())
        co_return;
    const QString path = collection() + u'/' + prompt.id;
    co_await m_database.remove(path);
    QList<Prompt> list = m_prompts;
    list.removeIf([&](const Prompt &p) { return p.id == prompt.id; });
    setPrompts(std::move(list));
    writeCache();
}

void PromptStore::move(const Prompt &prompt, int step)
{
    if (!m_auth.isSignedIn())
        return;
    const qsizetype from = m_prompts.indexOf(prompt);
    const qsizetype to = from + step;
    if (from < 0 || to < 0 || to >= m_prompts.size())
        return;
    QList<Prompt> list = m_prompts;
    list.swapItemsAt(from, to);
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].order = double(i);
    setPrompts(list);
    writeCache();
    // Background writes: a failure changes nothing here, the next sync brings back the server's order. They
    // go out one after another, so that quick moves reach the server in the order they were made.
    const QString base = collection() + u'/';
    m_orderWrites.append({base + list[from].id, list[from].order});
    m_orderWrites.append({base + list[to].id, list[to].order});
    if (!m_writingOrders)
        Log::detach(writeOrders(), "Writing the new order", lcCloud());
}

QCoro::Task<> PromptStore::writeOrders()
{
    m_writingOrders = true;
    const auto done = qScopeGuard([this] { m_writingOrders = false; });
    while (!m_orderWrites.isEmpty()) {
        const auto [path, order] = m_orderWrites.takeFirst();
        const QVariantMap fields{{QStringLiteral("order"), order}};
        try {
            co_await m_database.set(path, fields, true);
        } catch (...) {
            m_orderWrites.clear(); // a server that refuses one refuses the rest: the next sync sets the order
            throw;
        }
    }
}

QString PromptStore::cachePath(const QString &uid)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Scrivlo/prompts-")
        + uid + QStringLiteral(".json");
}

void PromptStore::writeCache()
{
    if (!m_auth.isSignedIn() || !Firestore::isSafePath(m_auth.user()->uid))
        return; // the uid becomes part of a file name: only plain ids do
    QJsonArray array;
    for (const Prompt &prompt : m_prompts)
        array.append(prompt.toJson());
    if (!SafeFile::write(cachePath(m_auth.user()->uid), QJsonDocument(array).toJson(QJsonDocument::Compact)))
        Q_EMIT cacheWriteFailed(QStringLiteral(
            "Couldn't save your prompts on this computer. Check that the disk has space; your prompts are safe in "
            "your account."));
}

void PromptStore::loadCache()
{
    if (!m_auth.isSignedIn() || !Firestore::isSafePath(m_auth.user()->uid))
        return;
    const std::optional<QByteArray> cached = SafeFile::read(cachePath(m_auth.user()->uid), kMaxCacheSize);
    if (!cached)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(*cached);
    if (!document.isArray())
        return;
    QList<Prompt> list;
    for (const QJsonValue &value : document.array()) {
        auto prompt = Prompt::fromJson(value.toObject());
        if (!prompt)
            return; // an unreadable cache is ignored whole
        list.append(std::move(*prompt));
    }
    sortByOrder(list);
    setPrompts(std::move(list));
}

void PromptStore::clear()
{
    setPrompts({});
    setError({});
}

void PromptStore::deleteCache(const QString &uid)
{
    if (Firestore::isSafePath(uid))
        QFile::remove(cachePath(uid));
}
