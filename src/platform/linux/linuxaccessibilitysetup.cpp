#include "platform/linux/linuxaccessibilitysetup.h"

#include "platform/linux/portalkeyboard.h"
#include "platform/linux/portalrequest.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

QDBusMessage statusCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

} // namespace

bool LinuxAccessibilitySetup::hasX11() const
{
    return QGuiApplication::platformName() == u"xcb";
}

DesktopSession::Backend LinuxAccessibilitySetup::backend() const
{
    return DesktopSession::running();
}

QCoro::Task<DesktopSession::Capabilities> LinuxAccessibilitySetup::capabilities()
{
    DesktopSession::Capabilities offered;
    if (backend() != DesktopSession::Backend::Wayland)
        co_return offered;
    offered.globalShortcuts = co_await PortalRequest::offers(QStringLiteral("org.freedesktop.portal.GlobalShortcuts"));
    offered.remoteDesktop = co_await PortalRequest::offers(QStringLiteral("org.freedesktop.portal.RemoteDesktop"));
    offered.accessibilityBus = co_await busEnabled();
    co_return offered;
}

QCoro::Task<bool> LinuxAccessibilitySetup::busEnabled()
{
    QDBusMessage ask = statusCall(QStringLiteral("Get"));
    ask << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(ask, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    co_return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

void LinuxAccessibilitySetup::enableBus()
{
    QDBusMessage set = statusCall(QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().call(set, QDBus::NoBlock);
}

std::optional<AccessibilitySetup::SettingsCommand> LinuxAccessibilitySetup::settingsCommand() const
{
    std::optional<SettingsCommand> command = commandFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (command && QStandardPaths::findExecutable(command->program).isEmpty())
        return std::nullopt;
    return command;
}

bool LinuxAccessibilitySetup::openSettings()
{
    const std::optional<SettingsCommand> command = settingsCommand();
    return command && QProcess::startDetached(command->program, command->arguments);
}

AccessibilitySetup::Typing LinuxAccessibilitySetup::typing() const
{
    if (!m_keyboard)
        return Typing::NotNeeded;
    switch (m_keyboard->state()) {
    case PortalKeyboard::State::Idle:
        return Typing::NotAsked;
    case PortalKeyboard::State::Starting:
        return Typing::Asking;
    case PortalKeyboard::State::Ready:
        return Typing::Allowed;
    case PortalKeyboard::State::Refused:
        return Typing::Refused;
    case PortalKeyboard::State::Unavailable:
        break;
    }
    return Typing::Unavailable;
}

QCoro::Task<AccessibilitySetup::Typing> LinuxAccessibilitySetup::allowTyping()
{
    if (m_keyboard) {
        m_keyboard->forgetRefusal();
        co_await m_keyboard->prepare();
    }
    co_return typing();
}
