#include "core/prompt.h"

#include "core/json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QUuid>

namespace {

const QString kId = QStringLiteral("id");
const QString kTitle = QStringLiteral("title");
const QString kInstruction = QStringLiteral("instruction");
const QString kIcon = QStringLiteral("icon");
const QString kOrder = QStringLiteral("order");
const QString kTemplateKey = QStringLiteral("templateKey");
const QString kUpdatedAt = QStringLiteral("updatedAt");

bool isString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

QString Prompt::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject Prompt::toJson() const
{
    QJsonObject object{
        {kId, id}, {kTitle, title}, {kInstruction, instruction}, {kIcon, icon}, {kOrder, order},
    };
    if (templateKey)
        object.insert(kTemplateKey, *templateKey);
    return object;
}

std::optional<Prompt> Prompt::fromJson(const QJsonObject &object)
{
    auto id = Json::string(object, kId);
    auto title = Json::string(object, kTitle);
    auto instruction = Json::string(object, kInstruction);
    auto icon = Json::string(object, kIcon);
    const auto order = Json::number(object, kOrder);
    if (!id || !title || !instruction || !icon || !order)
        return std::nullopt;

    Prompt prompt{std::move(*id), std::move(*title), std::move(*instruction), std::move(*icon), *order, {}};
    const QJsonValue key = object.value(kTemplateKey);
    if (key.isString())
        prompt.templateKey = key.toString();
    else if (!key.isUndefined() && !key.isNull())
        return std::nullopt; // a present key of the wrong type makes the record unreadable
    return prompt;
}

QVariantMap Prompt::firestoreFields() const
{
    QVariantMap fields{
        {kTitle, title},
        {kInstruction, instruction},
        {kIcon, icon},
        {kOrder, order},
        {kUpdatedAt, QDateTime::currentDateTimeUtc()},
    };
    if (templateKey)
        fields.insert(kTemplateKey, *templateKey);
    return fields;
}

std::optional<Prompt> Prompt::from(const QString &id, const QVariantMap &fields)
{
    const QVariant title = fields.value(kTitle);
    const QVariant instruction = fields.value(kInstruction);
    if (!isString(title) || !isString(instruction))
        return std::nullopt;

    Prompt prompt{id, title.toString(), instruction.toString(), QStringLiteral("sparkles"), 0, {}};
    if (const QVariant icon = fields.value(kIcon); isString(icon))
        prompt.icon = icon.toString();
    if (const QVariant order = fields.value(kOrder); order.typeId() == QMetaType::Double || isInteger(order))
        prompt.order = order.toDouble();
    if (const QVariant key = fields.value(kTemplateKey); isString(key))
        prompt.templateKey = key.toString();
    return prompt;
}

size_t qHash(const Prompt &prompt, size_t seed) noexcept
{
    // The presence of templateKey goes in before its value, so absent and "" hash apart.
    return qHashMulti(seed, prompt.id, prompt.title, prompt.instruction, prompt.icon, prompt.order,
                      prompt.templateKey.has_value(), prompt.templateKey.value_or(QString()));
}
