#pragma once

#include "files/fileitem.h"

#include <QList>

// The catalogue of file actions: which actions each kind of file offers, and the fixed instructions of
// those that ask the AI model.
namespace FileActions {

// The actions offered for `kind`, in catalogue order; none for Other.
[[nodiscard]] QList<FileAction> forKind(FileItem::Kind kind);
// The action of `kind` named by its id or by its title (case-insensitive), or nothing.
[[nodiscard]] std::optional<FileAction> find(FileItem::Kind kind, const QString &idOrTitle);
// The instruction an AI action sends: the default prompt's where one has the action's template key, else
// a built-in text. Nothing for an action that does not use AI.
[[nodiscard]] std::optional<QString> aiInstruction(const QString &actionId);

} // namespace FileActions
