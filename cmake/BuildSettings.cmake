# Every external endpoint is a build setting; at run time an environment variable of the same name
# overrides it (see src/core/config.cpp), so tests and self-hosted servers can point Scrivlo anywhere.

set(SCRIVLO_VERSION "${PROJECT_VERSION}" CACHE STRING "Version shown to users; empty means \"dev\"")
set(SCRIVLO_APP_ID "app.scrivlo.Scrivlo" CACHE STRING "Application id: Secret Service item service, desktop entry")

set(SCRIVLO_BACKEND "" CACHE STRING "One self-hosted scrivlo-server for the hosted service, identity and database")
set(SCRIVLO_SERVER_URL "https://scrivlo.app/" CACHE STRING "Base URL of the hosted service")
set(SCRIVLO_UPDATE_URL "https://scrivlo.app/updates/linux.json" CACHE STRING "Update feed: the newest version and its page")
set(SCRIVLO_HELP_URL "https://scrivlo.app/help/" CACHE STRING "Home page of the help site")
set(SCRIVLO_SUPPORT_EMAIL "support@scrivlo.app" CACHE STRING "Support mail address")
set(SCRIVLO_IDENTITY_URL "https://identitytoolkit.googleapis.com/v1/" CACHE STRING "Identity Toolkit base, ending in /v1/")
set(SCRIVLO_SECURETOKEN_URL "https://securetoken.googleapis.com/v1/token" CACHE STRING "Secure Token endpoint")
set(SCRIVLO_FIRESTORE_URL "https://firestore.googleapis.com/v1/" CACHE STRING "Firestore REST base, ending in /v1/")
set(SCRIVLO_PROJECT_ID "scrivlo-app" CACHE STRING "Cloud project id under which documents live")
set(SCRIVLO_WEB_API_KEY "" CACHE STRING "Public web API key that names the identity service's project")
set(SCRIVLO_OPENAI_URL "https://api.openai.com/v1" CACHE STRING "OpenAI API base, ending in /v1")
set(SCRIVLO_ANTHROPIC_URL "https://api.anthropic.com" CACHE STRING "Anthropic API origin")
set(SCRIVLO_GEMINI_URL "https://generativelanguage.googleapis.com" CACHE STRING "Gemini API origin")
set(SCRIVLO_ROUTER_URL "https://openrouter.ai/api/v1" CACHE STRING "Default OpenAI-compatible router base")
