#include "core/config.h"

#include "buildsettings.h"
#include "core/backendsettings.h"

#include <QtGlobal>

namespace {

QString setting(const char *envName, const char *builtIn)
{
    const QString fromEnv = qEnvironmentVariable(envName).trimmed();
    return fromEnv.isEmpty() ? QString::fromUtf8(builtIn) : fromEnv;
}

QString withTrailingSlash(QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// The environment first, then the server chosen for this computer (the settings file), then the build.
QString chosenSetting(const char *envName, QString BackendSettings::Values::*chosen, const char *builtIn)
{
    if (QString fromEnv = qEnvironmentVariable(envName).trimmed(); !fromEnv.isEmpty())
        return fromEnv;
    if (QString stored = BackendSettings().read().*chosen; !stored.isEmpty())
        return stored;
    return QString::fromUtf8(builtIn);
}

// A specific variable wins over SCRIVLO_BACKEND, which wins over the chosen server and then over the
// built-in specific value.
QString backendSetting(const char *envName, const char *builtIn, const QString &backendPath)
{
    if (QString specific = qEnvironmentVariable(envName).trimmed(); !specific.isEmpty())
        return specific;
    const QString backend = chosenSetting("SCRIVLO_BACKEND", &BackendSettings::Values::url, BuildSettings::backend);
    if (!backend.isEmpty())
        return withTrailingSlash(backend) + backendPath;
    return QString::fromUtf8(builtIn);
}

QUrl url(const QString &text)
{
    return QUrl(text, QUrl::StrictMode);
}

} // namespace

namespace Config {

QUrl serverUrl()
{
    return url(withTrailingSlash(backendSetting("SCRIVLO_SERVER_URL", BuildSettings::serverUrl, {})));
}

QUrl serverEndpoint(const QString &path)
{
    return serverUrl().resolved(QUrl(path));
}

QUrl updateFeedUrl()
{
    return url(backendSetting("SCRIVLO_UPDATE_URL", BuildSettings::updateUrl, QStringLiteral("updates/linux.json")));
}

QUrl supportUrl()
{
    return url(withTrailingSlash(setting("SCRIVLO_HELP_URL", BuildSettings::helpUrl)));
}

QUrl privacyUrl()
{
    return supportUrl().resolved(QUrl(QStringLiteral("privacy")));
}

QUrl iphoneSetupUrl()
{
    // A self-hosted scrivlo-server serves the setup page itself, unless a help site is named.
    if (qEnvironmentVariable("SCRIVLO_HELP_URL").trimmed().isEmpty()
        && !chosenSetting("SCRIVLO_BACKEND", &BackendSettings::Values::url, BuildSettings::backend).isEmpty())
        return serverUrl().resolved(QUrl(QStringLiteral("iphone")));
    return supportUrl().resolved(QUrl(QStringLiteral("iphone")));
}

QString supportEmail()
{
    return setting("SCRIVLO_SUPPORT_EMAIL", BuildSettings::supportEmail);
}

QUrl identityUrl()
{
    return url(withTrailingSlash(
        backendSetting("SCRIVLO_IDENTITY_URL", BuildSettings::identityUrl, QStringLiteral("identitytoolkit/v1/"))));
}

QUrl identityEndpoint(const QString &method)
{
    return url(identityUrl().toString() + method);
}

QUrl secureTokenUrl()
{
    return url(backendSetting("SCRIVLO_SECURETOKEN_URL", BuildSettings::secureTokenUrl,
                              QStringLiteral("securetoken/v1/token")));
}

QUrl firestoreUrl()
{
    return url(withTrailingSlash(
        backendSetting("SCRIVLO_FIRESTORE_URL", BuildSettings::firestoreUrl, QStringLiteral("firestore/v1/"))));
}

QString projectId()
{
    return chosenSetting("SCRIVLO_PROJECT_ID", &BackendSettings::Values::projectId, BuildSettings::projectId);
}

QString webApiKey()
{
    return chosenSetting("SCRIVLO_WEB_API_KEY", &BackendSettings::Values::webApiKey, BuildSettings::webApiKey);
}

QUrl openAiUrl()
{
    return url(withoutTrailingSlash(setting("SCRIVLO_OPENAI_URL", BuildSettings::openAiUrl)));
}

QUrl anthropicUrl()
{
    return url(withoutTrailingSlash(setting("SCRIVLO_ANTHROPIC_URL", BuildSettings::anthropicUrl)));
}

QUrl geminiUrl()
{
    return url(withoutTrailingSlash(setting("SCRIVLO_GEMINI_URL", BuildSettings::geminiUrl)));
}

QUrl routerUrl()
{
    return url(withoutTrailingSlash(setting("SCRIVLO_ROUTER_URL", BuildSettings::routerUrl)));
}

QString appId()
{
    return QString::fromUtf8(BuildSettings::appId);
}

QString appVersion()
{
    const QString version = QString::fromUtf8(BuildSettings::appVersion).trimmed();
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

} // namespace Config
