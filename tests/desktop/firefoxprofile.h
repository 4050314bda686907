#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QStringList>

// A throwaway Firefox profile for the desktop tests and the text bridge's benchmark: no first-run pages, and
// no traffic beyond loopback.
namespace FirefoxProfile {

// The profile keeps Firefox off the network: no first-run pages, updates, telemetry, studies, remote
// settings, safe-browsing lists, captive-portal probes or prefetching. Anything still sent elsewhere
// goes through a proxy on loopback (a test's server records what reaches it).
inline constexpr const char *kQuietPrefs[]{
    R"("browser.shell.checkDefaultBrowser", false)",
    R"("browser.startup.homepage_override.mstone", "ignore")",
    R"("browser.startup.page", 0)",
    R"("startup.homepage_welcome_url", "")",
    R"("startup.homepage_welcome_url.additional", "")",
    R"("browser.aboutwelcome.enabled", false)",
    R"("trailhead.firstrun.didSeeAboutWelcome", true)",
    R"("browser.sessionstore.resume_from_crash", false)",
    R"("datareporting.policy.dataSubmissionEnabled", false)",
    R"("datareporting.policy.firstRunURL", "")",
    R"("datareporting.healthreport.uploadEnabled", false)",
    R"("toolkit.telemetry.enabled", false)",
    R"("toolkit.telemetry.unified", false)",
    R"("toolkit.telemetry.archive.enabled", false)",
    R"("toolkit.telemetry.server", "")",
    R"("toolkit.telemetry.reportingpolicy.firstRun", false)",
    R"("toolkit.telemetry.shutdownPingSender.enabled", false)",
    R"("toolkit.telemetry.firstShutdownPing.enabled", false)",
    R"("toolkit.telemetry.newProfilePing.enabled", false)",
    R"("toolkit.telemetry.updatePing.enabled", false)",
    R"("toolkit.telemetry.bhrPing.enabled", false)",
    R"("datareporting.usage.uploadEnabled", false)",
    R"("telemetry.fog.test.localhost_port", -1)",
    R"("termsofuse.bypassNotification", true)",
    R"("app.update.disabledForTesting", true)",
    R"("app.update.auto", false)",
    R"("app.normandy.enabled", false)",
    R"("app.normandy.api_url", "")",
    R"("app.shield.optoutstudies.enabled", false)",
    R"("services.settings.server", "data:,#remote-settings-off")",
    R"("extensions.update.enabled", false)",
    R"("extensions.getAddons.cache.enabled", false)",
    R"("extensions.systemAddon.update.enabled", false)",
    R"("extensions.blocklist.enabled", false)",
    R"("extensions.pocket.enabled", false)",
    R"("browser.safebrowsing.malware.enabled", false)",
    R"("browser.safebrowsing.phishing.enabled", false)",
    R"("browser.safebrowsing.downloads.enabled", false)",
    R"("browser.safebrowsing.blockedURIs.enabled", false)",
    R"("browser.safebrowsing.update.enabled", false)",
    R"("network.captive-portal-service.enabled", false)",
    R"("network.connectivity-service.enabled", false)",
    R"("network.trr.mode", 5)",
    R"("network.dns.disablePrefetch", true)",
    R"("network.dns.disableIPv6", true)",
    R"("network.prefetch-next", false)",
    R"("network.http.speculative-parallel-limit", 0)",
    R"("browser.newtabpage.enabled", false)",
    R"("browser.newtabpage.activity-stream.feeds.system.topstories", false)",
    R"("browser.newtabpage.activity-stream.feeds.topsites", false)",
    R"("browser.topsites.contile.enabled", false)",
    R"("browser.search.update", false)",
    R"("browser.region.update.enabled", false)",
    R"("browser.region.network.url", "")",
    R"("geo.provider.network.url", "")",
    R"("media.gmp-manager.url", "")",
    R"("media.gmp-manager.updateEnabled", false)",
    R"("media.gmp-provider.enabled", false)",
    R"("media.gmp-gmpopenh264.enabled", false)",
    R"("media.gmp-widevinecdm.enabled", false)",
    R"("media.eme.enabled", false)",
    R"("dom.push.connection.enabled", false)",
    R"("identity.fxaccounts.enabled", false)",
    R"("browser.discovery.enabled", false)",
    R"("browser.ping-centre.telemetry", false)",
    R"("browser.translations.enable", false)",
    R"("browser.ml.enable", false)",
    R"("browser.backup.enabled", false)",
    R"("browser.urlbar.merino.endpointURL", "")",
    R"("browser.urlbar.suggest.searches", false)",
    R"("browser.newtabpage.activity-stream.showSponsoredTopSites", false)",
    R"("extensions.getAddons.discovery.api_url", "data:, ")",
    R"("general.useragent.updates.enabled", false)",
    R"("security.remote_settings.intermediates.enabled", false)",
    R"("security.certerrors.mitm.priming.enabled", false)",
    R"("network.manage-offline-status", false)",
    R"("security.OCSP.enabled", 0)",
    R"("widget.use-xdg-desktop-portal.file-picker", 0)",
    R"("widget.use-xdg-desktop-portal.mime-handler", 0)",
    R"("widget.use-xdg-desktop-portal.settings", 0)",
    R"("widget.use-xdg-desktop-portal.location", 0)",
    R"("widget.use-xdg-desktop-portal.open-uri", 0)",
};

// Writes user.js into `folder`, with `proxyPort` on 127.0.0.1 as the proxy for everything but loopback
// (Firefox never proxies loopback), and `more` preferences ("name", value).
[[nodiscard]] inline bool write(const QString &folder, quint16 proxyPort, const QList<QByteArray> &more = {})
{
    const QByteArray port = QByteArray::number(proxyPort);
    QList<QByteArray> prefs(std::begin(kQuietPrefs), std::end(kQuietPrefs));
    prefs << R"("network.proxy.type", 1)"
          << R"("network.proxy.http", "127.0.0.1")"
          << R"("network.proxy.http_port", )" + port << R"("network.proxy.ssl", "127.0.0.1")"
          << R"("network.proxy.ssl_port", )" + port;
    prefs += more;
    QFile userJs(folder + QStringLiteral("/user.js"));
    if (!userJs.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &pref : std::as_const(prefs))
        if (userJs.write("user_pref(" + pref + ");\n") < 0)
            return false;
    return true;
}

// Firefox's environment: accessibility on whatever the accessibility bus says, and connections off loopback
// refused.
[[nodiscard]] inline QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    env.insert(QStringLiteral("MOZ_DISABLE_NONLOCAL_CONNECTIONS"), QStringLiteral("1"));
    env.insert(QStringLiteral("MOZ_REMOTE_SETTINGS_DEVTOOLS"), QStringLiteral("1")); // honours the profile's server
    env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_USE_PORTAL"), QStringLiteral("0"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return env;
}

// The command line that opens `url` in a new instance on the profile in `folder`.
[[nodiscard]] inline QStringList arguments(const QString &folder, const QString &url)
{
    return {QStringLiteral("--no-remote"), QStringLiteral("--new-instance"), QStringLiteral("--profile"), folder, url};
}

} // namespace FirefoxProfile
