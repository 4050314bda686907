#include "desktop/phonesettingscontroller.h"

#include "cloud/phonelink.h"
#include "core/apperror.h"
#include "core/config.h"
#include "core/log.h"
#include "core/usageservice.h"
#include "platform/clipboardaccess.h"

PhoneSettingsController::PhoneSettingsController(TokenProvider &auth, ClipboardAccess &clipboard, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_clipboard(clipboard)
{ }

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

QUrl PhoneSettingsController::setupUrl()
{
    return Config::iphoneSetupUrl();
}

QString PhoneSettingsController::setupAddress()
{
    return setupUrl().toString(QUrl::RemoveScheme).mid(2); // past the "//"
}

QString PhoneSettingsController::qrSource()
{
    return QStringLiteral("image://qr/") + QString::fromLatin1(QUrl::toPercentEncoding(setupUrl().toString()));
}

QString PhoneSettingsController::androidText()
{
    return QStringLiteral("On Android, any app that sends web requests (HTTP Shortcuts, for example) can run your "
                          "prompts: the setup page gives you the key and the address to call, %1.")
        .arg(Config::serverEndpoint(QStringLiteral("api/shortcut/run")).toString());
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
