#pragma once

#include <qnamespace.h>

// The modifier keys the user physically holds.
class ModifierState
{
public:
    virtual ~ModifierState() = default;
    [[nodiscard]] virtual Qt::KeyboardModifiers held() const = 0;
};
