#pragma once

#include "core/prompt.h"

#include <QList>
#include <QStringList>

// The ten prompts every new account starts with, and the icons a user may choose from.
namespace DefaultPrompts {

// A new list on every call: fresh ids, order 0…9, templateKey set to the row's key.
[[nodiscard]] QList<Prompt> make();

// The 30 symbol names of the prompt editor's icon grid, in order.
[[nodiscard]] const QStringList &icons();

// The default instruction for a template key, or nothing for a key not in the table.
[[nodiscard]] std::optional<QString> instruction(const QString &templateKey);

} // namespace DefaultPrompts
