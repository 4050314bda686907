#pragma once

#include "platform/secretlocks.h"

// The Secret Service's own search, which lists matching items apart as unlocked and locked without
// unlocking anything, so it never shows a prompt.
class SecretServiceLocks : public SecretLocks
{
public:
    [[nodiscard]] QCoro::Task<bool> anyLocked(QMap<QString, QString> attributes) override;
};
