#include "platform/linux/portalhotkeygrabber.h"

#include "core/log.h"
#include "platform/linux/portalrequest.h"
#include "platform/log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QKeySequence>
#include <QTimer>

#include <algorithm>

namespace {

const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionToken = QStringLiteral("scrivlo");

// The portal's a(sa{sv}): a shortcut's id and its properties.
using PortalShortcuts = QList<QPair<QString, QVariantMap>>;

} // namespace

PortalHotKeyGrabber::PortalHotKeyGrabber(QObject *parent)
    : HotKeyGrabber(parent)
{
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<PortalShortcuts>();
}

PortalHotKeyGrabber::~PortalHotKeyGrabber()
{
    if (m_session.isEmpty())
        return;
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(kPortalService, m_session,
                                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                                      QStringLiteral("Close")),
                                       QDBus::NoBlock);
}

QString PortalHotKeyGrabber::preferredTrigger(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    // Modifiers by the names desktop portals use for triggers, the key by its XKB keysym name.
    QString trigger;
    if (modifiers & Qt::ControlModifier)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & Qt::AltModifier)
        trigger += QStringLiteral("ALT+");
    if (modifiers & Qt::ShiftModifier)
        trigger += QStringLiteral("SHIFT+");
    if (modifiers & Qt::MetaModifier)
        trigger += QStringLiteral("LOGO+");
    if (key == Qt::Key_Space)
        return trigger + QStringLiteral("space");
    return trigger + QKeySequence(key).toString(QKeySequence::PortableText).toLower();
}

QString PortalHotKeyGrabber::shortcutId(int id)
{
    return QStringLiteral("hotkey-%1").arg(id);
}

int PortalHotKeyGrabber::idOf(const QString &shortcutId)
{
    if (!shortcutId.startsWith(u"hotkey-"))
        return -1;
    bool ok = false;
    const int id = shortcutId.mid(7).toInt(&ok);
    return ok ? id : -1;
}

bool PortalHotKeyGrabber::grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key, const QString &description)
{
    const Binding binding{id, preferredTrigger(modifiers, key), description};
    const auto same = std::find_if(m_bindings.begin(), m_bindings.end(), [id](const Binding &b) { return b.id == id; });
    if (same != m_bindings.end())
        *same = binding;
    else
        m_bindings.append(binding);
    if (m_state != State::Idle) {
        // A session binds once: a later grab waits for the next start.
        qCInfo(lcPlatform).noquote() << "The desktop already has Scrivlo's shortcuts;" << binding.trigger
                                     << "is kept for the next start.";
        return true;
    }
    if (!m_queued) {
        m_queued = true;
        QTimer::singleShot(
            0, this, [this] { Log::detach(bindAll(), "Binding the shortcuts through the portal", lcPlatform()); });
    }
    return true;
}

QCoro::Task<> PortalHotKeyGrabber::bindAll()
{
    setState(State::Binding);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Listened to before the session exists: the first press may come as soon as it does.
    // The whole message is taken: a slot with typed parameters is refused in a process where QtDBus has not
    // yet met those types.
    if (!bus.connect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage))))
        qCWarning(lcPlatform) << "Not listening to the portal's shortcuts:" << bus.lastError().message();

    PortalShortcuts shortcuts;
    for (const Binding &binding : std::as_const(m_bindings))
        shortcuts.append({shortcutId(binding.id),
                          {{QStringLiteral("description"), binding.description},
                           {QStringLiteral("preferred_trigger"), binding.trigger}}});

    // Plasma 5.27 takes the shortcuts with the session (as the interface's first draft had it) and ignores a
    // later bind; newer portals take them in BindShortcuts. Offered both ways, a desktop binds once.
    // (Arguments built beforehand: GCC 12 miscompiles initializer lists inside a co_await.)
    QVariantMap sessionOptions;
    sessionOptions.insert(QStringLiteral("session_handle_token"), kSessionToken);
    sessionOptions.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
    const auto created = co_await PortalRequest::call(kGlobalShortcuts, QStringLiteral("CreateSession"), QVariantList(),
                                                      sessionOptions);
    if (!created) {
        qCWarning(lcPlatform) << "The desktop offers no global shortcuts portal: bind `scrivlo trigger N` in its "
                                 "keyboard settings instead.";
        setState(State::Unavailable);
        co_return;
    }
    if (created->response != 0) {
        qCWarning(lcPlatform) << "The desktop refused a global shortcuts session (response" << created->response << ")";
        setState(State::Refused);
        co_return;
    }
    const QVariant handle = created->results.value(QStringLiteral("session_handle"));
    m_session = handle.canConvert<QDBusObjectPath>() && !handle.value<QDBusObjectPath>().path().isEmpty()
        ? handle.value<QDBusObjectPath>().path()
        : handle.toString();
    if (takeTriggers(created->results)) {
        setState(State::Bound);
        co_return;
    }

    QVariantList bindArguments;
    bindArguments << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString();
    const auto bound
        = co_await PortalRequest::call(kGlobalShortcuts, QStringLiteral("BindShortcuts"), bindArguments, QVariantMap());
    if (!bound || bound->response != 0) {
        qCWarning(lcPlatform) << "The desktop did not bind Scrivlo's shortcuts";
        setState(bound ? State::Refused : State::Unavailable);
        co_return;
    }
    takeTriggers(bound->results);
    setState(State::Bound);
}

bool PortalHotKeyGrabber::takeTriggers(const QVariantMap &results)
{
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (!value.canConvert<QDBusArgument>())
        return false;
    const auto given = qdbus_cast<PortalShortcuts>(value.value<QDBusArgument>());
    for (const auto &[name, properties] : given) {
        if (const int id = idOf(name); id >= 0)
            m_triggers.insert(id, properties.value(QStringLiteral("trigger_description")).toString());
    }
    return std::all_of(m_bindings.cbegin(), m_bindings.cend(),
                       [this](const Binding &binding) { return m_triggers.contains(binding.id); });
}

void PortalHotKeyGrabber::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void PortalHotKeyGrabber::onActivated(const QDBusMessage &message)
{
    // (session_handle o, shortcut_id s, timestamp t, options a{sv})
    const QVariantList arguments = message.arguments();
    const QString session = arguments.value(0).value<QDBusObjectPath>().path();
    const QString shortcut = arguments.value(1).toString();
    if (session != m_session)
        return; // another program's
    if (const int id = idOf(shortcut); id >= 0)
        Q_EMIT pressed(id);
}
