#include "platform/linux/portalkeyboard.h"

#include "core/log.h"
#include "platform/linux/portalrequest.h"
#include "platform/log.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboard = 1; // the device type bit
constexpr uint kPersistUntilRevoked = 2;
// A consent dialog may wait for the user this long; a chord that waits longer is dropped.
constexpr auto kConsentWait = 2min;

// Left and right Control, Shift, Alt, Super, and AltGr.
constexpr quint32 kModifierKeysyms[] = {0xffe3, 0xffe4, 0xffe1, 0xffe2, 0xffe9, 0xffea, 0xffeb, 0xffec, 0xfe03};
constexpr quint32 kControlL = 0xffe3;
constexpr quint32 kShiftL = 0xffe1;

QString sessionPath(const QVariant &handle)
{
    return handle.canConvert<QDBusObjectPath>() && !handle.value<QDBusObjectPath>().path().isEmpty()
        ? handle.value<QDBusObjectPath>().path()
        : handle.toString();
}

} // namespace

PortalKeyboard::PortalKeyboard(TokenStore tokens, QObject *parent)
    : QObject(parent)
    , m_tokens(std::move(tokens))
{ }

PortalKeyboard::~PortalKeyboard()
{
    if (m_session.isEmpty())
        return;
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kPortalService, m_session, kSessionInterface, QStringLiteral("Close")),
        QDBus::NoBlock);
}

quint32 PortalKeyboard::keysymOf(Qt::Key key)
{
    // Latin letters' keysyms are their lower-case code points.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key - Qt::Key_A + 'a');
    if (key == Qt::Key_Insert)
        return 0xff63;
    return 0;
}

void PortalKeyboard::setState(State state, const QString &reason)
{
    m_reason = reason;
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void PortalKeyboard::forgetRefusal()
{
    if (m_state == State::Refused)
        setState(State::Idle);
}

QCoro::Task<bool> PortalKeyboard::prepare()
{
    const QPointer<PortalKeyboard> alive(this);
    if (m_state == State::Idle)
        co_await start();
    if (!alive)
        co_return false;
    // Another chord started the session: its answer is this one's too.
    if (m_state == State::Starting)
        co_await qCoro(this, &PortalKeyboard::stateChanged, kConsentWait);
    co_return m_state == State::Ready;
}

QCoro::Task<> PortalKeyboard::start()
{
    // The portal's answers may come after this object is gone (at exit): each is checked for it first.
    const QPointer<PortalKeyboard> alive(this);
    setState(State::Starting);
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << kRemoteDesktop << QStringLiteral("version");
    const QDBusMessage versionReply = co_await QDBusConnection::sessionBus().asyncCall(ask, 2000);
    if (!alive)
        co_return;
    if (versionReply.type() != QDBusMessage::ReplyMessage) {
        setState(State::Unavailable, QStringLiteral("the desktop offers no RemoteDesktop portal"));
        co_return;
    }
    const uint version = versionReply.arguments().value(0).value<QDBusVariant>().variant().toUInt();

    QVariantMap sessionOptions;
    sessionOptions.insert(QStringLiteral("session_handle_token"), QStringLiteral("scrivlo_keyboard"));
    // Each call made before it is awaited: GCC 12 destroys the arguments of a coroutine called inside co_await twice.
    auto creating
        = PortalRequest::call(kRemoteDesktop, QStringLiteral("CreateSession"), QVariantList(), sessionOptions);
    const auto created = co_await creating;
    if (!alive)
        co_return;
    if (!created || created->response != 0) {
        setState(created ? State::Refused : State::Unavailable,
                 QStringLiteral("the desktop did not open a RemoteDesktop session"));
        co_return;
    }
    m_session = sessionPath(created->results.value(QStringLiteral("session_handle")));
    QDBusConnection::sessionBus().connect(kPortalService, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                                          SLOT(onClosed()));

    // Only the keyboard; remembered until the user revokes it, where the portal can (version 2 and later).
    QVariantMap devices;
    devices.insert(QStringLiteral("types"), kKeyboard);
    if (version >= 2) {
        devices.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (const QString token = m_tokens.read ? m_tokens.read() : QString(); !token.isEmpty())
            devices.insert(QStringLiteral("restore_token"), token);
    }
    QVariantList sessionArgument;
    sessionArgument << QVariant::fromValue(QDBusObjectPath(m_session));
    auto selecting = PortalRequest::call(kRemoteDesktop, QStringLiteral("SelectDevices"), sessionArgument, devices);
    const auto selected = co_await selecting;
    if (!alive)
        co_return;
    if (!selected || selected->response != 0) {
        setState(State::Unavailable, QStringLiteral("the RemoteDesktop portal offers no keyboard"));
        co_return;
    }

    // Here the desktop may ask the user.
    QVariantList startArguments = sessionArgument;
    startArguments << QString(); // no parent window
    auto starting = PortalRequest::call(kRemoteDesktop, QStringLiteral("Start"), startArguments, QVariantMap());
    const auto started = co_await starting;
    if (!alive)
        co_return;
    if (!started || started->response != 0) {
        setState(State::Refused,
                 started && started->response == 1
                     ? QStringLiteral("typing into other apps was not allowed")
                     : QStringLiteral("the RemoteDesktop portal did not start a session"));
        co_return;
    }
    if (!(started->results.value(QStringLiteral("devices")).toUInt() & kKeyboard)) {
        setState(State::Refused, QStringLiteral("the keyboard was not allowed"));
        co_return;
    }
    if (const QString token = started->results.value(QStringLiteral("restore_token")).toString();
        !token.isEmpty() && m_tokens.write)
        m_tokens.write(token);
    qCInfo(lcPlatform) << "Typing into other applications through the RemoteDesktop portal";
    setState(State::Ready);
}

void PortalKeyboard::onClosed()
{
    // The desktop (or the user, from its indicator) ended the session: the next chord asks again.
    qCInfo(lcPlatform) << "The desktop closed the RemoteDesktop session";
    m_session.clear();
    setState(State::Idle);
}

void PortalKeyboard::send(QList<Key> keys)
{
    m_keys.append(std::move(keys));
    if (!m_sending)
        Log::detach(sendKeys(), "Sending keys through the portal", lcPlatform());
}

QCoro::Task<> PortalKeyboard::sendKeys()
{
    // The portal handles each call on a thread of its own: the keys of a group go at once (their order does not
    // matter), a group once the one before it was taken, or a press could overtake its modifier.
    const QPointer<PortalKeyboard> alive(this); // the replies may come after this object is gone (at exit)
    m_sending = true;
    while (!m_keys.isEmpty() && m_state == State::Ready) {
        QList<QDBusPendingCall> calls;
        for (const auto &[keysym, pressed] : m_keys.takeFirst()) {
            QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kRemoteDesktop,
                                                               QStringLiteral("NotifyKeyboardKeysym"));
            call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(keysym)
                 << uint(pressed ? 1 : 0);
            calls.append(QDBusConnection::sessionBus().asyncCall(call, 2000));
        }
        for (QDBusPendingCall &call : calls) {
            const QDBusMessage reply = co_await call;
            if (!alive)
                co_return;
            if (reply.type() != QDBusMessage::ReplyMessage)
                qCInfo(lcPlatform).noquote() << "The portal refused a key:" << reply.errorMessage();
        }
    }
    m_keys.clear();
    m_sending = false;
}

void PortalKeyboard::sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    const quint32 keysym = keysymOf(key);
    if (m_state != State::Ready || !keysym)
        return;
    // Held modifiers would turn Ctrl+C into Ctrl+Alt+C; a release of a key that is not down changes nothing.
    QList<Key> releases;
    for (const quint32 modifier : kModifierKeysyms)
        releases.append({modifier, false});
    send(releases);
    QList<quint32> pressed;
    if (modifiers & Qt::ControlModifier)
        pressed << kControlL;
    if (modifiers & Qt::ShiftModifier)
        pressed << kShiftL;
    for (const quint32 modifier : std::as_const(pressed))
        send({{modifier, true}});
    send({{keysym, true}});
    send({{keysym, false}});
    for (auto it = pressed.crbegin(); it != pressed.crend(); ++it)
        send({{*it, false}});
}
