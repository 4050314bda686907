#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class TokenProvider;

// The document database (Firestore v1 REST) as the app uses it: plain values in, plain values out. Every
// request carries the account's identity token; every failure is an AppError in the user's words.
class Firestore
{
public:
    struct Document
    {
        QString id;
        QVariantMap fields;
    };

    explicit Firestore(TokenProvider &auth);

    // The document's fields, or nothing when it does not exist.
    [[nodiscard]] QCoro::Task<std::optional<QVariantMap>> get(QString path);
    // Every document of a collection, all pages, in server order.
    [[nodiscard]] QCoro::Task<QList<Document>> list(QString collection);
    // Replaces the document, or with `merge` changes only the given fields.
    [[nodiscard]] QCoro::Task<> set(QString path, QVariantMap fields, bool merge);
    // Deletes the document; one that is already gone counts as deleted.
    [[nodiscard]] QCoro::Task<> remove(QString path);
    // One atomic commit: adds `counters` to the stored integers and sets `setting`, creating the document.
    [[nodiscard]] QCoro::Task<> increment(QString path, QMap<QString, qint64> counters, QVariantMap setting);
    // The documents of parent/collection whose string `field` is at least `atLeast`.
    [[nodiscard]] QCoro::Task<QList<Document>> query(QString parent, QString collection, QString field,
                                                     QString atLeast);

    // Plain values ↔ typed REST values.
    [[nodiscard]] static QJsonObject encode(const QVariant &value);
    [[nodiscard]] static QVariant decode(const QJsonObject &value); // invalid for nothing
    [[nodiscard]] static QVariantMap decodeFields(const QJsonObject &fields);
    [[nodiscard]] static std::optional<QDateTime> parseDate(const QString &text);

    // The documents of a list page's "documents" (or, `wrapped`, of a query's answer); throws AppError for
    // anything the database would not send.
    [[nodiscard]] static QList<Document> documentsOf(const QJsonArray &items, bool wrapped);

    // A path every segment of which is made of letters, digits, "-" and "_"; anything else is refused
    // before a request is sent.
    [[nodiscard]] static bool isSafePath(const QString &path);

private:
    [[nodiscard]] QUrl documentUrl(const QString &path) const;
    [[nodiscard]] QString documentsRoot() const;
    [[nodiscard]] QCoro::Task<QJsonValue> request(QByteArray method, QUrl url, std::optional<QJsonObject> body,
                                                  bool missingIsFine, bool *missing = nullptr);

    TokenProvider &m_auth;
};
