#pragma once

#include <qnamespace.h>

// Synthetic key chords sent to the active window, with exactly the modifiers given.
class InputInjector
{
public:
    virtual ~InputInjector() = default;
    virtual void sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key) = 0;
};
