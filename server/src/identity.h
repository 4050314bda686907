#pragma once

#include <httplib.h>
#include <string>

class Router;
struct ServerContext;

// The uid of the account with this e-mail and password, under the sign-in limits; otherwise an ApiError with
// the identity service's code (INVALID_LOGIN_CREDENTIALS, TOO_MANY_ATTEMPTS_TRY_LATER, USER_DISABLED).
// `validAfter` receives the account's tokens_valid_after as it was when the password was checked.
std::string verifyCredentials(ServerContext &context, const std::string &email, const std::string &password,
                              const std::string &address, int64_t *validAfter = nullptr);

// Whether a form post comes from this server's own page: browsers name the origin of a post, and one
// from another site is refused; clients that name none (not browsers) pass.
bool sameOrigin(const ServerContext &context, const httplib::Request &request);

// A small HTML page of the server's own (password reset, phone setup), safe against injection.
std::string escapeHtml(const std::string &text);
void sendPage(httplib::Response &response, int status, const std::string &title, const std::string &content);

// The Identity Toolkit v1 subset (sign-up, sign-in, profile update, password-reset mail), the Secure Token
// refresh, and the small page where a reset link sets a new password.
void addIdentityRoutes(Router &router, ServerContext &context);
