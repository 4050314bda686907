#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A reusable instruction with a title and an icon. Its id is also its document id in the database.
struct Prompt
{
    QString id;
    QString title;
    QString instruction;
    QString icon; // a symbol name such as "sparkles"; views map it to an icon file
    double order = 0; // position in the user's list
    std::optional<QString> templateKey; // the default prompt it was made from, if any

    // Equal only when all six fields are; an absent templateKey differs from any present one.
    friend bool operator==(const Prompt &, const Prompt &) = default;

    // A fresh random UUID in its 36-character upper-case form.
    [[nodiscard]] static QString newId();

    // The local cache form: templateKey is written only when present.
    [[nodiscard]] QJsonObject toJson() const;
    // Requires id, title, instruction, icon (strings) and order (a number); templateKey may be missing.
    [[nodiscard]] static std::optional<Prompt> fromJson(const QJsonObject &object);

    // The document's fields, with updatedAt set to now; the id is the document name, not a field.
    [[nodiscard]] QVariantMap firestoreFields() const;
    // Needs title and instruction as strings; other fields fall back to defaults.
    [[nodiscard]] static std::optional<Prompt> from(const QString &id, const QVariantMap &fields);
};

[[nodiscard]] size_t qHash(const Prompt &prompt, size_t seed = 0) noexcept;
