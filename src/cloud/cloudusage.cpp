#include "cloud/cloudusage.h"

#include "cloud/authservice.h"
#include "cloud/firestore.h"

namespace {

qint64 integer(const QVariantMap &fields, const QString &key)
{
    const QVariant value = fields.value(key);
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ? value.toLongLong() : 0;
}

} // namespace

CloudUsage::CloudUsage(AuthService &auth, Firestore &database)
    : m_auth(auth)
    , m_database(database)
{ }

bool CloudUsage::isAvailable() const
{
    return m_auth.isSignedIn();
}

QCoro::Task<> CloudUsage::prepare()
{
    co_await m_auth.token(); // kept in memory: the write's own request then asks for it without waiting
}

QCoro::Task<> CloudUsage::increment(QString day, DayStat add)
{
    const QString path = QStringLiteral("users/") + m_auth.user()->uid + QStringLiteral("/byok/") + day;
    const QMap<QString, qint64> counters{{QStringLiteral("runs"), add.runs},
                                         {QStringLiteral("tokens"), add.tokens},
                                         {QStringLiteral("secondsSaved"), add.seconds}};
    const QVariantMap setting{{QStringLiteral("date"), day}};
    co_await m_database.increment(path, counters, setting);
}

QCoro::Task<QMap<QString, DayStat>> CloudUsage::read(QString collection, QString since)
{
    const QString parent = QStringLiteral("users/") + m_auth.user()->uid;
    const QString field = QStringLiteral("date");
    QMap<QString, DayStat> days;
    const QList<Firestore::Document> documents = co_await m_database.query(parent, collection, field, since);
    for (const Firestore::Document &document : documents)
        days.insert(document.id,
                    DayStat{integer(document.fields, QStringLiteral("runs")),
                            integer(document.fields, QStringLiteral("tokens")),
                            integer(document.fields, QStringLiteral("secondsSaved"))});
    co_return days;
}
