#pragma once

#include <QCoro/QCoroTask>

class TokenProvider;

// The phone shortcut's key on the hosted service (api/shortcut/key): whether the account has one, and its
// removal, which disconnects every phone. The phone's setup page creates keys; the desktop never does.
namespace PhoneLink {

// Throws AppError: the server's message, or "Something went wrong. Please try again.".
[[nodiscard]] QCoro::Task<bool> connected(TokenProvider &auth);
[[nodiscard]] QCoro::Task<> turnOff(TokenProvider &auth);

} // namespace PhoneLink
