#include "platform/linux/atspiwindowtracker.h"

#include "core/log.h"
#include "platform/linux/kwinscripting.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>

#include <cerrno>
#include <csignal>

namespace {

const QString kWindowsConnection = QStringLiteral("scrivlo-accessibility-windows");
const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
constexpr uint kStateActive = 1; // ATSPI_STATE_ACTIVE, a bit of the state set's first word

// The accessible name of a window: its title.
QDBusMessage askName(const QString &sender, const QString &path)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(sender, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kAccessibleInterface << QStringLiteral("Name");
    return ask;
}

} // namespace

AtspiWindowTracker::AtspiWindowTracker(QObject *parent)
    : ActiveWindowTracker(parent)
{
    Log::detach(start(), "Following the active window on the accessibility bus", lcPlatform());
}

bool AtspiWindowTracker::isAlive(const AppHandle &app) const
{
    return app.pid > 0 && (::kill(pid_t(app.pid), 0) == 0 || errno == EPERM);
}

std::optional<AppHandle> AtspiWindowTracker::activeWindow() const
{
    // While one of Scrivlo's panels has the keyboard (the sidebar while the user types into it), no application
    // of the user's is active, whatever it said last.
    if (QGuiApplication::focusWindow())
        return std::nullopt;
    return m_active;
}

void AtspiWindowTracker::activate(const AppHandle &app)
{
    // Wayland lets no program activate another's window; on Plasma KWin does it for a script. Elsewhere the
    // window keeps the focus it has, and the text bridge, which waits for the window to become active, leaves it
    // alone.
    Log::detach([](QString script) -> QCoro::Task<> { co_await KWinScripting::run(std::move(script)); }(
                                       KWinScripting::activation(app.pid, app.name)),
                "Activating a window through KWin", lcPlatform());
}

QString AtspiWindowTracker::programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

QCoro::Task<> AtspiWindowTracker::start()
{
    const QDBusMessage ask
        = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = co_await QDBusConnection::sessionBus().asyncCall(ask, 2000);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
        qCInfo(lcPlatform) << "No accessibility bus: the active window is not known on Wayland.";
        co_return;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().first().toString(), kWindowsConnection);
    if (!bus.isConnected())
        co_return;
    // Applications send only the events someone has asked the registry for.
    QDBusMessage listen = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    listen << QStringLiteral("object:state-changed:active");
    co_await bus.asyncCall(listen, 2000);
    // Qt says it with window:activate instead.
    QDBusMessage listenWindows = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    listenWindows << QStringLiteral("window:activate");
    co_await bus.asyncCall(listenWindows, 2000);
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                this, SLOT(onStateChanged(QDBusMessage)));
    bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate"), this,
                SLOT(onWindowActivated(QDBusMessage)));

    // The window already active when Scrivlo starts: the application whose frame holds the active state.
    QDBusMessage apps = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                       QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                       kAccessibleInterface, QStringLiteral("GetChildren"));
    const QDBusMessage children = co_await bus.asyncCall(apps, 1000);
    if (children.type() != QDBusMessage::ReplyMessage || m_active)
        co_return;
    const auto refs
        = qdbus_cast<QList<std::pair<QString, QDBusObjectPath>>>(children.arguments().value(0).value<QDBusArgument>());
    for (const auto &[app, appPath] : refs) {
        QDBusMessage frames
            = QDBusMessage::createMethodCall(app, appPath.path(), kAccessibleInterface, QStringLiteral("GetChildren"));
        const QDBusMessage windows = co_await bus.asyncCall(frames, 300);
        if (windows.type() != QDBusMessage::ReplyMessage)
            continue;
        const auto windowRefs = qdbus_cast<QList<std::pair<QString, QDBusObjectPath>>>(
            windows.arguments().value(0).value<QDBusArgument>());
        for (const auto &[owner, windowPath] : windowRefs) {
            QDBusMessage state = QDBusMessage::createMethodCall(owner, windowPath.path(), kAccessibleInterface,
                                                                QStringLiteral("GetState"));
            const QDBusMessage words = co_await bus.asyncCall(state, 300);
            const auto set = qdbus_cast<QList<uint>>(words.arguments().value(0).value<QDBusArgument>());
            if (!set.isEmpty() && (set.first() & (1u << kStateActive)) && !m_active) {
                co_await take(owner, windowPath.path());
                co_return;
            }
        }
    }
}

void AtspiWindowTracker::onStateChanged(const QDBusMessage &message)
{
    // (kind s, detail1 i, detail2 i, value v, properties …)
    const QVariantList arguments = message.arguments();
    if (arguments.value(0).toString() != u"active" || arguments.value(1).toInt() != 1)
        return;
    Log::detach(take(message.service(), message.path()), "Reading the newly active window", lcPlatform());
}

void AtspiWindowTracker::onWindowActivated(const QDBusMessage &message)
{
    Log::detach(take(message.service(), message.path()), "Reading the newly active window", lcPlatform());
}

QCoro::Task<> AtspiWindowTracker::take(QString sender, QString path)
{
    QDBusConnection bus(kWindowsConnection);
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << sender;
    const QDBusMessage reply = co_await bus.asyncCall(ask, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return;
    const qint64 pid = reply.arguments().value(0).toLongLong();
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        co_return; // Scrivlo's own panels are never the user's application
    const QDBusMessage name = askName(sender, path);
    const QDBusMessage named = co_await bus.asyncCall(name, 500);
    const QString title = named.arguments().value(0).value<QDBusVariant>().variant().toString();
    AppHandle handle{qHash(sender + path), pid, programOf(pid), title};
    if (m_active == handle)
        co_return;
    m_active = handle;
    Q_EMIT activated(handle);
}
