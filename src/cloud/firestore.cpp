#include "cloud/firestore.h"

#include "core/apperror.h"
#include "core/config.h"
#include "core/http.h"
#include "core/json.h"
#include "core/tokenprovider.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>

#include <cmath>

namespace {

constexpr double kFirestoreTimeout = 45;

AppError syncError(const QString &detail)
{
    return AppError::message(QStringLiteral("Couldn't sync with your account (") + detail
                             + QStringLiteral("). Please try again."));
}

// A 2xx whose body is not what the database sends: a captive portal, a proxy or a cut answer. Nothing may
// be concluded from it, least of all that the account is empty.
AppError unreadable()
{
    return syncError(QStringLiteral("the answer couldn't be read"));
}

// The answer as an object; anything else is unreadable.
QJsonObject objectAnswer(const QJsonValue &answer)
{
    if (!answer.isObject())
        throw unreadable();
    return answer.toObject();
}

// A document as the database sends it: an object with a name, and fields (if any) an object.
QJsonObject documentAnswer(const QJsonValue &answer)
{
    const QJsonObject document = objectAnswer(answer);
    if (!Json::string(document, u"name") || (document.contains(u"fields") && !Json::object(document, u"fields")))
        throw unreadable();
    return document;
}

QString lastPiece(const QString &name)
{
    const QStringList pieces = name.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

} // namespace

Firestore::Firestore(TokenProvider &auth)
    : m_auth(auth)
{ }

bool Firestore::isSafePath(const QString &path)
{
    static const QRegularExpression segment(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    const QStringList segments = path.split(u'/');
    return std::all_of(segments.begin(), segments.end(), [](const QString &s) { return segment.match(s).hasMatch(); });
}

QString Firestore::documentsRoot() const
{
    return QStringLiteral("projects/") + Config::projectId() + QStringLiteral("/databases/(default)/documents");
}

QUrl Firestore::documentUrl(const QString &path) const
{
    if (!isSafePath(path))
        throw syncError(QStringLiteral("invalid path"));
    return QUrl(Config::firestoreUrl().toString() + documentsRoot() + u'/' + path);
}

QCoro::Task<QJsonValue> Firestore::request(QByteArray method, QUrl url, std::optional<QJsonObject> body,
                                           bool missingIsFine, bool *missing)
{
    const QString token = co_await m_auth.token();
    const HTTP::Headers headers{{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()}};
    std::optional<QJsonValue> payload;
    if (body)
        payload = QJsonValue(*body);
    const HTTP::Response response = co_await HTTP::json(url, method, headers, payload, kFirestoreTimeout);
    // Only the database's own "not found" (a JSON error) says a document is missing; a proxy's 404 page does not.
    if (missingIsFine && response.status == 404 && response.body) {
        if (missing)
            *missing = true;
        co_return QJsonValue();
    }
    if (response.status > 0 && response.status < 300) {
        if (!response.body)
            throw unreadable();
        co_return *response.body;
    }
    if (response.status == 403)
        throw syncError(QStringLiteral("permission denied"));
    if (response.status == 401)
        m_auth.expireToken(); // the next operation starts with a fresh token
    throw syncError(QStringLiteral("error ") + QString::number(response.status));
}

QCoro::Task<std::optional<QVariantMap>> Firestore::get(QString path)
{
    bool missing = false;
    const QByteArray method = QByteArrayLiteral("GET");
    const QJsonValue body = co_await request(method, documentUrl(path), std::nullopt, true, &missing);
    if (missing)
        co_return std::nullopt;
    co_return decodeFields(Json::object(documentAnswer(body), u"fields").value_or(QJsonObject{}));
}

QList<Firestore::Document> Firestore::documentsOf(const QJsonArray &items, bool wrapped)
{
    QList<Document> documents;
    for (const QJsonValue &item : items) {
        QJsonObject document = objectAnswer(item);
        if (wrapped) {
            // A query answers an object without a document where nothing matched.
            if (!document.contains(u"document"))
                continue;
            document = objectAnswer(document.value(u"document"));
        }
        document = documentAnswer(document);
        const QString id = lastPiece(*Json::string(document, u"name"));
        if (id.isEmpty())
            throw unreadable();
        documents.append({id, decodeFields(Json::object(document, u"fields").value_or(QJsonObject{}))});
    }
    return documents;
}

QCoro::Task<QList<Firestore::Document>> Firestore::list(QString collection)
{
    QList<Document> all;
    QString pageToken;
    const QByteArray method = QByteArrayLiteral("GET");
    do {
        QUrl url = documentUrl(collection);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("300"));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("pageToken"), QString::fromLatin1(QUrl::toPercentEncoding(pageToken)));
        url.setQuery(query);
        // An empty collection is an empty object; a field of another shape is not an answer of the database.
        const QJsonObject page = objectAnswer(co_await request(method, url, std::nullopt, false));
        if ((page.contains(u"documents") && !Json::array(page, u"documents"))
            || (page.contains(u"nextPageToken") && !Json::string(page, u"nextPageToken")))
            throw unreadable();
        all += documentsOf(Json::array(page, u"documents").value_or(QJsonArray{}), false);
        pageToken = Json::string(page, u"nextPageToken").value_or(QString());
    } while (!pageToken.isEmpty());
    co_return all;
}

QCoro::Task<> Firestore::set(QString path, QVariantMap fields, bool merge)
{
    QUrl url = documentUrl(path);
    if (merge) {
        QUrlQuery query;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            query.addQueryItem(QStringLiteral("updateMask.fieldPaths"), it.key());
        url.setQuery(query);
    }
    QJsonObject encoded;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        encoded.insert(it.key(), encode(it.value()));
    const QByteArray method = QByteArrayLiteral("PATCH");
    const QJsonObject body{{QStringLiteral("fields"), encoded}};
    // The written document comes back: anything else means the write may never have reached the database.
    documentAnswer(co_await request(method, url, body, false));
}

QCoro::Task<> Firestore::remove(QString path)
{
    const QByteArray method = QByteArrayLiteral("DELETE");
    bool missing = false;
    const QJsonValue answer = co_await request(method, documentUrl(path), std::nullopt, true, &missing);
    if (!missing)
        objectAnswer(answer);
}

QCoro::Task<> Firestore::increment(QString path, QMap<QString, qint64> counters, QVariantMap setting)
{
    if (!isSafePath(path))
        throw syncError(QStringLiteral("invalid path"));
    const QString name = documentsRoot() + u'/' + path;
    QJsonObject fields;
    QJsonArray mask;
    for (auto it = setting.cbegin(); it != setting.cend(); ++it) {
        fields.insert(it.key(), encode(it.value()));
        mask.append(it.key());
    }
    QJsonArray transforms;
    for (auto it = counters.cbegin(); it != counters.cend(); ++it)
        transforms.append(QJsonObject{
            {QStringLiteral("fieldPath"), it.key()},
            {QStringLiteral("increment"), QJsonObject{{QStringLiteral("integerValue"), QString::number(it.value())}}}});
    const QJsonObject write{
        {QStringLiteral("update"), QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("fields"), fields}}},
        {QStringLiteral("updateMask"), QJsonObject{{QStringLiteral("fieldPaths"), mask}}},
        {QStringLiteral("updateTransforms"), transforms},
    };
    const QUrl url(Config::firestoreUrl().toString() + documentsRoot() + QStringLiteral(":commit"));
    const QByteArray method = QByteArrayLiteral("POST");
    const QJsonObject body{{QStringLiteral("writes"), QJsonArray{write}}};
    if (!Json::array(objectAnswer(co_await request(method, url, body, false)), u"writeResults"))
        throw unreadable();
}

QCoro::Task<QList<Firestore::Document>> Firestore::query(QString parent, QString collection, QString field,
                                                         QString atLeast)
{
    if (!isSafePath(collection))
        throw syncError(QStringLiteral("invalid path"));
    const QUrl url(documentUrl(parent).toString() + QStringLiteral(":runQuery"));
    const QJsonObject body{
        {QStringLiteral("structuredQuery"),
         QJsonObject{
             {QStringLiteral("from"), QJsonArray{QJsonObject{{QStringLiteral("collectionId"), collection}}}},
             {QStringLiteral("where"),
              QJsonObject{
                  {QStringLiteral("fieldFilter"),
                   QJsonObject{{QStringLiteral("field"), QJsonObject{{QStringLiteral("fieldPath"), field}}},
                               {QStringLiteral("op"), QStringLiteral("GREATER_THAN_OR_EQUAL")},
                               {QStringLiteral("value"), QJsonObject{{QStringLiteral("stringValue"), atLeast}}}}}}},
         }},
    };
    const QByteArray method = QByteArrayLiteral("POST");
    const QJsonValue answer = co_await request(method, url, body, false);
    if (!answer.isArray())
        throw unreadable();
    co_return documentsOf(answer.toArray(), true);
}

QJsonObject Firestore::encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return {{QStringLiteral("booleanValue"), value.toBool()}};
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return {{QStringLiteral("integerValue"), QString::number(value.toLongLong())}};
    case QMetaType::Double:
    case QMetaType::Float:
        return {{QStringLiteral("doubleValue"), value.toDouble()}};
    case QMetaType::QString:
        return {{QStringLiteral("stringValue"), value.toString()}};
    case QMetaType::QDateTime:
        return {{QStringLiteral("timestampValue"), value.toDateTime().toUTC().toString(Qt::ISODate)}};
    case QMetaType::QVariantList: {
        QJsonArray values;
        for (const QVariant &item : value.toList())
            values.append(encode(item));
        return {{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject fields;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            fields.insert(it.key(), encode(it.value()));
        return {{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), fields}}}};
    }
    default:
        return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    }
}

QVariant Firestore::decode(const QJsonObject &value)
{
    if (const auto text = Json::string(value, u"stringValue"))
        return *text;
    const QJsonValue integer = value.value(u"integerValue");
    if (integer.isString()) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        QString digits = integer.toString();
        if (!decimal.match(digits).hasMatch())
            return qint64(0);
        if (digits.startsWith(u'+'))
            digits.remove(0, 1);
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok);
        return ok ? number : qint64(0);
    }
    if (integer.isDouble()) {
        // Casting a double outside qint64's range is undefined: such a count is garbage, not a number.
        const double number = integer.toDouble();
        constexpr double limit = 9223372036854775808.0; // 2^63
        return std::isfinite(number) && number >= -limit && number < limit ? qint64(number) : qint64(0);
    }
    if (const QJsonValue number = value.value(u"doubleValue"); number.isDouble())
        return number.toDouble();
    if (const auto flag = Json::boolean(value, u"booleanValue"))
        return *flag;
    if (const auto stamp = Json::string(value, u"timestampValue")) {
        const auto date = parseDate(*stamp);
        return date ? QVariant(*date) : QVariant();
    }
    if (const auto map = Json::object(value, u"mapValue"))
        return decodeFields(Json::object(*map, u"fields").value_or(QJsonObject{}));
    if (const auto array = Json::object(value, u"arrayValue")) {
        QVariantList items;
        for (const QJsonValue &item : Json::array(*array, u"values").value_or(QJsonArray{}))
            if (QVariant decoded = decode(item.toObject()); decoded.isValid())
                items.append(decoded);
        return items;
    }
    return {};
}

QVariantMap Firestore::decodeFields(const QJsonObject &fields)
{
    QVariantMap plain;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        if (it->isObject())
            if (QVariant value = decode(it->toObject()); value.isValid())
                plain.insert(it.key(), value);
    return plain;
}

std::optional<QDateTime> Firestore::parseDate(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    const auto parse = [](const QString &candidate) -> std::optional<QDateTime> {
        if (!pattern.match(candidate).hasMatch())
            return std::nullopt;
        const QDateTime date = QDateTime::fromString(candidate, Qt::ISODate);
        return date.isValid() ? std::optional(date.toUTC()) : std::nullopt;
    };
    if (auto date = parse(text))
        return date;
    if (const qsizetype dot = text.indexOf(u'.'); dot >= 0)
        return parse(text.left(dot) + u'Z');
    return std::nullopt;
}
