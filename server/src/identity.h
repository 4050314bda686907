#pragma once

#include <httplib.h>
#include <string>

class Router;
struct ServerContext;

// The uid of the account with this e-mail and password, under the sign-in limits; otherwise an ApiError with
// the identity service's code (INVALID_LOGIN_CREDENTIALS, TOO_MANY_ATTEMPTS_TRY_LATER, USER_DISABLED).
std::string verifyCredentials(ServerContext &context, const std::string &email, const std::string &password,
                              const std::string &address);

// A small HTML page of the server's own (password reset, phone setup), safe against injection.
std::string escapeHtml(const std::string &text);
void sendPage(httplib::Response &response, int status, const std::string &title, const std::string &content);

// The Identity Toolkit v1 subset (sign-up, sign-in, profile update, password-reset mail), the Secure Token
// refresh, and the small page where a reset link sets a new password.
void addIdentityRoutes(Router &router, ServerContext &context);
