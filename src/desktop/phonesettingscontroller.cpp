#include "desktop/phonesettingscontroller.h"

#include "cloud/phonelink.h"
#include "core/apperror.h"
#include "core/config.h"
#include "core/log.h"
#include "core/usageservice.h"
#include "platform/clipboardaccess.h"

#include <QCoro/QCoroAbstractSocket>
#include <QNetworkInterface>
#include <QTcpSocket>

namespace {

constexpr auto kProbeTimeout = std::chrono::milliseconds(1500);

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host.endsWith(u".localhost", Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An address as it stands in a URL's host.
QString hostText(const QHostAddress &address)
{
    QHostAddress plain = address;
    plain.setScopeId({});
    return plain.toString();
}

} // namespace

PhoneSettingsController::PhoneSettingsController(TokenProvider &auth, ClipboardAccess &clipboard,
                                                 LocalAddresses localAddresses, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_clipboard(clipboard)
    , m_localAddresses(std::move(localAddresses))
{ }

QList<QHostAddress> PhoneSettingsController::networkAddresses()
{
    // SCRIVLO_NETWORK_ADDRESSES (comma-separated, possibly empty) stands in for the interfaces' addresses: test
    // sessions keep every probe on loopback with it.
    if (qEnvironmentVariableIsSet("SCRIVLO_NETWORK_ADDRESSES")) {
        QList<QHostAddress> given;
        for (const QString &text : qEnvironmentVariable("SCRIVLO_NETWORK_ADDRESSES").split(u',', Qt::SkipEmptyParts))
            if (const QHostAddress address(text.trimmed()); !address.isNull())
                given.append(address);
        return given;
    }
    // IPv4 first: that is what a phone on a home network is most likely to reach.
    QList<QHostAddress> v4;
    QList<QHostAddress> v6;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.isLoopback() || address.isLinkLocal() || address.isMulticast())
                continue;
            (address.protocol() == QAbstractSocket::IPv4Protocol ? v4 : v6).append(address);
        }
    }
    return v4 + v6;
}

bool PhoneSettingsController::onLoopback()
{
    return isLoopbackHost(Config::iphoneSetupUrl().host());
}

QUrl PhoneSettingsController::reachable(QUrl url) const
{
    if (m_networkAddress && isLoopbackHost(url.host()))
        url.setHost(hostText(*m_networkAddress));
    return url;
}

PhoneSettingsController::Connection PhoneSettingsController::connection() const
{
    if (!m_connected)
        return Connection::Checking;
    return *m_connected ? Connection::Connected : Connection::NotConnected;
}

QString PhoneSettingsController::statusText() const
{
    switch (connection()) {
    case Connection::Checking:
        return QStringLiteral("Checking…");
    case Connection::Connected:
        return QStringLiteral("A phone is connected");
    case Connection::NotConnected:
        return QStringLiteral("No phone connected yet");
    }
    return {};
}

QString PhoneSettingsController::detailText() const
{
    return connection() == Connection::Connected
        ? QStringLiteral("New phone, or it says the key isn't valid? Open the setup page again and tap Connect. Turn "
                         "off disconnects every phone.")
        : QStringLiteral("Scan the code above to set it up.");
}

QString PhoneSettingsController::copyText() const
{
    return m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy link");
}

QUrl PhoneSettingsController::setupUrl() const
{
    return reachable(Config::iphoneSetupUrl());
}

QString PhoneSettingsController::setupAddress() const
{
    return setupUrl().toString(QUrl::RemoveScheme).mid(2); // past the "//"
}

QString PhoneSettingsController::qrSource() const
{
    return QStringLiteral("image://qr/") + QString::fromLatin1(QUrl::toPercentEncoding(setupUrl().toString()));
}

QString PhoneSettingsController::androidText() const
{
    return QStringLiteral("On Android, any app that sends web requests (HTTP Shortcuts, for example) can run your "
                          "prompts: the setup page gives you the key and the address to call, %1.")
        .arg(reachable(Config::serverEndpoint(QStringLiteral("api/shortcut/run"))).toString());
}

QString PhoneSettingsController::reachNote() const
{
    if (!onLoopback())
        return {};
    const QUrl configured = Config::iphoneSetupUrl();
    const int port = configured.port(configured.scheme() == u"https" ? 443 : 80);
    if (m_networkAddress) {
        const QString address = hostText(*m_networkAddress);
        return QStringLiteral("Your phone can't reach %1, which is this computer itself, so the code and the link "
                              "use this computer's network address, %2, where your Scrivlo server answers too. Keep "
                              "the phone on the same network, and start the server with --public-url "
                              "http://%2:%3 so that the Shortcut calls it there as well.")
            .arg(configured.host(), address)
            .arg(port);
    }
    const QList<QHostAddress> addresses = m_localAddresses ? m_localAddresses() : QList<QHostAddress>();
    const QString address = addresses.isEmpty() ? QStringLiteral("ADDRESS") : hostText(addresses.first());
    return QStringLiteral("Your Scrivlo server answers only on this computer (%1:%2), which your phone can't reach. "
                          "Start it on your network, for example with scrivlo-server --listen 0.0.0.0:%2 "
                          "--public-url http://%3:%2, and keep the phone on the same network.")
               .arg(configured.host())
               .arg(port)
               .arg(address)
        + (addresses.isEmpty() ? QStringLiteral(" ADDRESS is this computer's address on the phone's network.")
                               : QString());
}

QCoro::Task<> PhoneSettingsController::findReachableAddress()
{
    std::optional<QHostAddress> found;
    if (onLoopback() && m_localAddresses) {
        const QUrl configured = Config::iphoneSetupUrl();
        const auto port = quint16(configured.port(configured.scheme() == u"https" ? 443 : 80));
        for (const QHostAddress &address : m_localAddresses()) {
            QTcpSocket socket;
            if (co_await qCoro(socket).connectToHost(address, port, QIODevice::ReadWrite, kProbeTimeout)) {
                found = address;
                break;
            }
        }
    }
    if (found != m_networkAddress) {
        m_networkAddress = found;
        Q_EMIT addressChanged();
    }
}

QString PhoneSettingsController::footnote()
{
    return QStringLiteral("The Shortcut uses Scrivlo AI and counts toward your %1 free runs a day. Your own API keys "
                          "stay on this computer.")
        .arg(UsageService::dailyAllowance);
}

void PhoneSettingsController::refresh()
{
    if (m_copied) {
        m_copied = false;
        Q_EMIT copiedChanged();
    }
    Log::detach(refreshNow(), "Checking the phone link", lcDesktop());
    Log::detach(findReachableAddress(), "Looking for the server on the network", lcDesktop());
}

QCoro::Task<> PhoneSettingsController::refreshNow()
{
    m_connected.reset();
    m_error.clear();
    Q_EMIT stateChanged();
    try {
        m_connected = co_await PhoneLink::connected(m_auth);
    } catch (const AppError &error) {
        m_connected = false;
        m_error = error.text();
    }
    Q_EMIT stateChanged();
}

void PhoneSettingsController::turnOff()
{
    if (!canTurnOff() || m_busy)
        return;
    Log::detach(turnOffNow(), "Turning the phone link off", lcDesktop());
}

QCoro::Task<> PhoneSettingsController::turnOffNow()
{
    m_busy = true;
    m_error.clear();
    Q_EMIT stateChanged();
    try {
        co_await PhoneLink::turnOff(m_auth);
        m_connected = false;
    } catch (const AppError &error) {
        m_error = error.text();
    }
    m_busy = false;
    Q_EMIT stateChanged();
}

void PhoneSettingsController::copyLink()
{
    Log::detach(m_clipboard.setText(setupUrl().toString()), "Copying the setup link", lcDesktop());
    m_copied = true;
    Q_EMIT copiedChanged();
}
