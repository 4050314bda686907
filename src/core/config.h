#pragma once

#include <QString>
#include <QUrl>

// The application's endpoints and identity. Each value is a build setting that an environment variable of
// the same name (SCRIVLO_SERVER_URL, …) overrides; SCRIVLO_BACKEND points the hosted service, identity,
// secure-token and database endpoints at one self-hosted server, and a more specific variable wins over it.
// Beneath the environment, the server chosen for this computer (BackendSettings, the settings file's
// [backend] group) stands in for SCRIVLO_BACKEND, SCRIVLO_WEB_API_KEY and SCRIVLO_PROJECT_ID.
// Values are read on every call, so a changed environment or choice takes effect at once.
namespace Config {

// Base URLs end in "/" so that relative paths ("api/run", "accounts:signUp") resolve beneath them.
[[nodiscard]] QUrl serverUrl();
[[nodiscard]] QUrl serverEndpoint(const QString &path); // serverUrl() with "api/…" appended
[[nodiscard]] QUrl updateFeedUrl();
[[nodiscard]] QUrl supportUrl();
[[nodiscard]] QUrl privacyUrl();
[[nodiscard]] QUrl iphoneSetupUrl();
[[nodiscard]] QString supportEmail();

[[nodiscard]] QUrl identityUrl(); // Identity Toolkit base, ending in "/v1/"
// identityUrl() with a method such as "accounts:signUp" appended as text (a URL resolver would read
// "accounts:" as a scheme).
[[nodiscard]] QUrl identityEndpoint(const QString &method);
[[nodiscard]] QUrl secureTokenUrl(); // the full token endpoint
[[nodiscard]] QUrl firestoreUrl(); // Firestore REST base, ending in "/v1/"
[[nodiscard]] QString projectId();
[[nodiscard]] QString webApiKey();

// Provider bases carry no trailing "/": callers append "/chat/completions", "/v1/messages", ….
[[nodiscard]] QUrl openAiUrl();
[[nodiscard]] QUrl anthropicUrl();
[[nodiscard]] QUrl geminiUrl();
[[nodiscard]] QUrl routerUrl();

[[nodiscard]] QString appId(); // also the Secret Service item service name
[[nodiscard]] QString appVersion(); // "dev" when built without a version

} // namespace Config
