#pragma once

class Router;
struct ServerContext;

// The Identity Toolkit v1 subset (sign-up, sign-in, profile update, password-reset mail), the Secure Token
// refresh, and the small page where a reset link sets a new password.
void addIdentityRoutes(Router &router, ServerContext &context);
