#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The desktop's dialogs for opening and saving a file; nothing when the user cancels.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // One existing file, no folders.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> openFile() = 0;
    // Where to save, offering `suggestedName`; `pngOnly` limits the choice to PNG images. Folders may be made.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, bool pngOnly) = 0;
};
