#pragma once

#include <QCoro/QCoroTask>
#include <qnamespace.h>

// Synthetic key chords sent to the active window, with exactly the modifiers given.
class InputInjector
{
public:
    virtual ~InputInjector() = default;
    // Readies the keyboard before chords, asking the user's consent where the desktop wants it; false when no chord
    // can reach other applications.
    [[nodiscard]] virtual QCoro::Task<bool> prepare() { co_return true; }
    virtual void sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key) = 0;
};
