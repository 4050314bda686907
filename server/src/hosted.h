#pragma once

class Router;
struct ServerContext;
class Upstream;

// The hosted service the app calls: runs on the free daily allowance (api/run), anonymous usage events
// (api/track), account deletion (api/account/delete) and the phone link's key (api/shortcut/key).
void addHostedRoutes(Router &router, ServerContext &context, const Upstream &upstream);
