#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

#include <optional>

// Reading fields of decoded JSON by shape: a field of any other shape counts as absent.
namespace Json {

[[nodiscard]] std::optional<QString> string(const QJsonObject &object, QStringView key);
// A number with an integral value that fits in 64 bits; "3" and 3.0 are 3, 3.5 is absent.
[[nodiscard]] std::optional<qint64> integer(const QJsonObject &object, QStringView key);
[[nodiscard]] std::optional<double> number(const QJsonObject &object, QStringView key);
[[nodiscard]] std::optional<bool> boolean(const QJsonObject &object, QStringView key);
[[nodiscard]] std::optional<QJsonObject> object(const QJsonObject &object, QStringView key);
[[nodiscard]] std::optional<QJsonArray> array(const QJsonObject &object, QStringView key);

// A body that is absent or not an object reads as an empty object.
[[nodiscard]] QJsonObject objectOrEmpty(const std::optional<QJsonValue> &value);

} // namespace Json
