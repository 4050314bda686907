#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where AI comes from: the hosted service, or one of the user's own-key providers.
enum class Provider { Scrivlo, OpenAI, Anthropic, Gemini, Custom };

namespace Providers {

[[nodiscard]] const QList<Provider> &all(); // in picker order
[[nodiscard]] const QList<Provider> &ownKey(); // the four that need an API key

[[nodiscard]] QString rawValue(Provider provider);
[[nodiscard]] std::optional<Provider> fromRawValue(QStringView raw);
[[nodiscard]] QString title(Provider provider); // used in messages and links
[[nodiscard]] QString pickerLabel(Provider provider);
[[nodiscard]] QString defaultModel(Provider provider); // empty for scrivlo and custom
[[nodiscard]] QStringList suggestedModels(Provider provider);
[[nodiscard]] QString keyPagePath(Provider provider); // empty where there is no key page
[[nodiscard]] bool needsKey(Provider provider);

// The secret-store item that holds the provider's API key: "key." + raw value.
[[nodiscard]] QString keyItemName(Provider provider);

} // namespace Providers
