#pragma once

#include "platform/filedialogs.h"

// The desktop portal's file chooser where the desktop has one (it shows the desktop's own dialog, also from a
// sandbox); Qt's file dialog otherwise.
class LinuxFileDialogs : public FileDialogs
{
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> openFile() override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, bool pngOnly) override;
};
