#pragma once

class Router;
struct ServerContext;

// The Firestore v1 REST subset: get, list, patch, delete, commit with increments, and a one-filter query,
// each limited to the caller's own documents under users/{uid}.
void addDocumentRoutes(Router &router, ServerContext &context);
