#include "platform/linux/atspireader.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>

namespace {

constexpr int kMaxDepth = 40;
constexpr int kMaxVisits = 4000; // enough for real editors, bounded for pathological trees

// From AT-SPI's constants (atspi-constants.h).
constexpr uint kStateFocused = 12;
constexpr uint kStateShowing = 25;
constexpr uint kStateVisible = 30;
constexpr uint kRoleDialog = 16;
constexpr uint kRoleFrame = 23;
constexpr uint kRolePasswordText = 40;
constexpr uint kRoleWindow = 69;
constexpr uint kRoleApplication = 75;
constexpr uint kScreenCoordinates = 0;

const QString kConnectionName = QStringLiteral("scrivlo-accessibility");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
// Stands for an embedded object (a link, a block of a rich-text field) in the text around it.
constexpr QChar kObjectReplacement(0xFFFC);
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");

// An object on the accessibility bus: the application's bus name and the object's path.
struct Ref
{
    QString service;
    QString path;
};

QList<Ref> refsOf(const QVariant &value)
{
    QList<Ref> refs;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != u"a(so)")
        return refs;
    argument.beginArray();
    while (!argument.atEnd()) {
        Ref ref;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> ref.service >> path;
        argument.endStructure();
        ref.path = path.path();
        refs.append(ref);
    }
    argument.endArray();
    return refs;
}

std::optional<Ref> refOf(const QVariant &value)
{
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != u"(so)")
        return std::nullopt;
    Ref ref;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> ref.service >> path;
    argument.endStructure();
    ref.path = path.path();
    if (ref.path == kNullPath)
        return std::nullopt;
    return ref;
}

// Four integers, as one structure (Component.GetExtents) or as four replies (Text.GetRangeExtents).
std::optional<QRect> rectOf(const QDBusMessage &reply)
{
    const QVariantList values = reply.arguments();
    if (values.size() == 4)
        return QRect(values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt());
    if (values.size() != 1)
        return std::nullopt;
    const QDBusArgument argument = values[0].value<QDBusArgument>();
    if (argument.currentSignature() != u"(iiii)")
        return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return QRect(x, y, width, height);
}

bool hasState(const QList<uint> &words, uint state)
{
    return words.size() > qsizetype(state / 32) && ((words[state / 32] >> (state % 32)) & 1u);
}

// One read of one process. Coroutines here take references to objects that outlive them (named locals of
// the caller or members), never class arguments by value: GCC 12 destroys those twice inside co_await.
class FocusRead
{
public:
    FocusRead(const QDBusConnection &bus, QDeadlineTimer deadline)
        : m_bus(bus)
        , m_deadline(deadline)
    { }

    QCoro::Task<std::optional<FocusedText>> run(qint64 pid);

private:
    // The reply, or nothing when the call failed or the time is spent.
    QCoro::Task<std::optional<QDBusMessage>> call(const Ref &object, const QString &interface, const char *method,
                                                  const QVariantList &arguments);
    QCoro::Task<std::optional<uint>> firstUInt(const Ref &object, const QString &interface, const char *method);
    QCoro::Task<QList<uint>> states(const Ref &object);
    QCoro::Task<QList<Ref>> children(const Ref &object);
    QCoro::Task<std::optional<QRect>> extents(const Ref &object);
    QCoro::Task<bool> hasText(const Ref &object);
    QCoro::Task<std::optional<Ref>> findFocused(const Ref &object, int depth, bool withinFocus, bool visible);
    QCoro::Task<> readText(const Ref &object, FocusedText &result);
    QCoro::Task<std::optional<QRect>> windowRect(const Ref &object);

    QDBusConnection m_bus;
    QDeadlineTimer m_deadline;
    int m_visits = 0;
    std::optional<Ref> m_firstFocused; // the outermost focused object, with a text interface or not
    const QVariantList m_none;
};

QCoro::Task<std::optional<QDBusMessage>> FocusRead::call(const Ref &object, const QString &interface,
                                                         const char *method, const QVariantList &arguments)
{
    const qint64 left = m_deadline.remainingTime();
    if (left == 0)
        co_return std::nullopt;
    QDBusMessage message
        = QDBusMessage::createMethodCall(object.service, object.path, interface, QString::fromLatin1(method));
    message.setArguments(arguments);
    QDBusPendingCall pending = m_bus.asyncCall(message, left < 0 ? -1 : int(left));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return reply;
}

QCoro::Task<std::optional<uint>> FocusRead::firstUInt(const Ref &object, const QString &interface, const char *method)
{
    const std::optional<QDBusMessage> reply = co_await call(object, interface, method, m_none);
    if (!reply || reply->arguments().isEmpty())
        co_return std::nullopt;
    co_return reply->arguments().first().toUInt();
}

QCoro::Task<QList<uint>> FocusRead::states(const Ref &object)
{
    const std::optional<QDBusMessage> reply = co_await call(object, kAccessible, "GetState", m_none);
    if (!reply || reply->arguments().isEmpty())
        co_return QList<uint>();
    co_return qdbus_cast<QList<uint>>(reply->arguments().first());
}

QCoro::Task<QList<Ref>> FocusRead::children(const Ref &object)
{
    const std::optional<QDBusMessage> reply = co_await call(object, kAccessible, "GetChildren", m_none);
    if (!reply || reply->arguments().isEmpty())
        co_return QList<Ref>();
    co_return refsOf(reply->arguments().first());
}

QCoro::Task<std::optional<QRect>> FocusRead::extents(const Ref &object)
{
    const QVariantList screen{kScreenCoordinates};
    const std::optional<QDBusMessage> reply = co_await call(object, kComponent, "GetExtents", screen);
    co_return reply ? rectOf(*reply) : std::nullopt;
}

QCoro::Task<bool> FocusRead::hasText(const Ref &object)
{
    const std::optional<QDBusMessage> reply = co_await call(object, kAccessible, "GetInterfaces", m_none);
    co_return reply && !reply->arguments().isEmpty() && reply->arguments().first().toStringList().contains(kText);
}

// Depth first over the children a user can see: SHOWING ones, or with `visible` VISIBLE ones too (GTK 4 sets
// SHOWING on its frames alone; GTK 3 marks the items of closed menus VISIBLE, which doubles its walk).
// Toolkits without the Collection interface (Qt) need the walk. The focused object's own children are walked
// too: LibreOffice focuses its document and, inside it, the paragraph being edited, and the deepest focused
// object with text is the one that holds the selection.
QCoro::Task<std::optional<Ref>> FocusRead::findFocused(const Ref &object, int depth, bool withinFocus, bool visible)
{
    if (depth > kMaxDepth || ++m_visits > kMaxVisits || m_deadline.hasExpired())
        co_return std::nullopt;
    const QList<uint> own = co_await states(object);
    const bool focused = hasState(own, kStateFocused);
    if (focused && !m_firstFocused)
        m_firstFocused = object;
    const QList<Ref> all = co_await children(object);
    for (const Ref &child : all) {
        const QList<uint> childStates = co_await states(child);
        if (!hasState(childStates, kStateShowing) && !(visible && hasState(childStates, kStateVisible)))
            continue;
        const std::optional<Ref> found = co_await findFocused(child, depth + 1, withinFocus || focused, visible);
        if (found)
            co_return found;
        if (m_firstFocused && !withinFocus && !focused)
            co_return std::nullopt; // the focus was in that child, without text: nothing else is focused
    }
    if (focused && co_await hasText(object))
        co_return object;
    co_return std::nullopt;
}

QCoro::Task<> FocusRead::readText(const Ref &object, FocusedText &result)
{
    const std::optional<QDBusMessage> count = co_await call(object, kText, "GetNSelections", m_none);
    if (!count || count->arguments().isEmpty() || count->arguments().first().toInt() <= 0)
        co_return;
    const QVariantList first{0};
    const std::optional<QDBusMessage> range = co_await call(object, kText, "GetSelection", first);
    if (!range || range->arguments().size() < 2)
        co_return;
    const int start = range->arguments()[0].toInt();
    const int end = range->arguments()[1].toInt();
    if (end <= start)
        co_return;
    const QVariantList span{start, end};
    const std::optional<QDBusMessage> text = co_await call(object, kText, "GetText", span);
    if (text && !text->arguments().isEmpty()) {
        // Rich-text fields (browsers' contenteditable) stand a character for each link or block in them: such
        // text is not what the user selected.
        const QString selected = text->arguments().first().toString();
        result.embedsObjects = selected.contains(kObjectReplacement);
        if (!result.embedsObjects)
            result.selectedText = selected;
    }
    const QVariantList spanOnScreen{start, end, kScreenCoordinates};
    const std::optional<QDBusMessage> place = co_await call(object, kText, "GetRangeExtents", spanOnScreen);
    if (place)
        result.selectionRect = rectOf(*place);
}

// The nearest ancestor that is a frame, window or dialog.
QCoro::Task<std::optional<QRect>> FocusRead::windowRect(const Ref &object)
{
    const QVariantList parentProperty{kAccessible, QStringLiteral("Parent")};
    std::optional<Ref> current = object;
    for (int depth = 0; current && depth <= kMaxDepth; ++depth) {
        const Ref here = *current;
        const std::optional<QDBusMessage> reply = co_await call(here, kProperties, "Get", parentProperty);
        if (!reply || reply->arguments().isEmpty())
            co_return std::nullopt;
        current = refOf(reply->arguments().first().value<QDBusVariant>().variant());
        if (!current)
            co_return std::nullopt;
        const Ref parent = *current;
        const std::optional<uint> role = co_await firstUInt(parent, kAccessible, "GetRole");
        if (!role || *role == kRoleApplication)
            co_return std::nullopt;
        if (*role == kRoleFrame || *role == kRoleWindow || *role == kRoleDialog)
            co_return co_await extents(parent);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<FocusedText>> FocusRead::run(qint64 pid)
{
    const Ref desktop{kRegistry, kRootPath};
    const QList<Ref> applications = co_await children(desktop);
    std::optional<Ref> application;
    for (const Ref &candidate : applications) {
        const Ref busDaemon{kBusDaemon, QStringLiteral("/org/freedesktop/DBus")};
        const QVariantList name{candidate.service};
        const std::optional<QDBusMessage> reply
            = co_await call(busDaemon, kBusDaemon, "GetConnectionUnixProcessID", name);
        if (reply && !reply->arguments().isEmpty() && qint64(reply->arguments().first().toUInt()) == pid) {
            application = candidate;
            break;
        }
    }
    if (!application)
        co_return std::nullopt;
    const Ref root = *application;
    std::optional<Ref> withText = co_await findFocused(root, 0, false, false);
    if (!withText && !m_firstFocused)
        withText = co_await findFocused(root, 0, false, true); // GTK 4
    const std::optional<Ref> found = withText ? withText : m_firstFocused;
    if (!found)
        co_return std::nullopt;
    const Ref focused = *found;

    FocusedText result;
    const std::optional<uint> role = co_await firstUInt(focused, kAccessible, "GetRole");
    result.secure = role == kRolePasswordText;
    result.elementRect = co_await extents(focused);
    co_await readText(focused, result);
    result.windowRect = co_await windowRect(focused);
    // Calls cut short by the deadline leave holes: an application that did not answer in time told nothing.
    if (m_deadline.hasExpired())
        co_return std::nullopt;
    co_return result;
}

} // namespace

AtspiReader::AtspiReader(std::function<bool()> canType)
    : m_canType(std::move(canType))
{ }

bool AtspiReader::isTrusted() const
{
    return m_canType ? m_canType() : QGuiApplication::platformName() == u"xcb";
}

bool AtspiReader::canRead() const
{
    return isTrusted() || QGuiApplication::platformName().startsWith(u"wayland");
}

void AtspiReader::requestTrust()
{
    // Turn the accessibility bus on for applications started from now on.
    QProcess::startDetached(QStringLiteral("gdbus"),
                            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                             QStringLiteral("org.a11y.Bus"), QStringLiteral("--object-path"),
                             QStringLiteral("/org/a11y/bus"), QStringLiteral("--method"),
                             QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("org.a11y.Status"),
                             QStringLiteral("IsEnabled"), QStringLiteral("<true>")});
}

QCoro::Task<std::optional<QDBusConnection>> AtspiReader::connection(QDeadlineTimer deadline)
{
    if (QDBusConnection existing(kConnectionName); existing.isConnected())
        co_return existing;
    // The accessibility bus is a bus of its own; the session bus tells where it is.
    const QDBusMessage ask
        = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const qint64 left = deadline.remainingTime();
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(ask, left < 0 ? -1 : int(left));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    QDBusConnection::disconnectFromBus(kConnectionName);
    const QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().first().toString(), kConnectionName);
    if (!bus.isConnected())
        co_return std::nullopt;
    co_return bus;
}

QCoro::Task<std::optional<FocusedText>> AtspiReader::focused(qint64 pid, std::chrono::milliseconds timeout)
{
    // Never our own process: the answer would come from this very event loop.
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        co_return std::nullopt;
    const QDeadlineTimer deadline(timeout);
    const std::optional<QDBusConnection> bus = co_await connection(deadline);
    if (!bus)
        co_return std::nullopt;
    FocusRead read(*bus, deadline);
    co_return co_await read.run(pid);
}
