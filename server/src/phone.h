#pragma once

#include <memory>

class Hosted;
class Router;
struct ServerContext;

// The phone link: the setup page (sign in, tap Connect, a shortcut key is shown once) and the run endpoint
// that a phone Shortcut calls with that key, a prompt's title or template key, and the text.
void addPhoneRoutes(Router &router, ServerContext &context, std::shared_ptr<Hosted> hosted);
