#include "platform/linux/atspireader.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDeadlineTimer>
#include <QFuture>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QPromise>
#include <QThread>

#include <atspi/atspi.h>

namespace {

constexpr int kMaxDepth = 40;
constexpr int kMaxVisits = 4000; // enough for real editors, bounded for pathological trees

struct Unref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using Object = std::unique_ptr<AtspiAccessible, Unref>;

QRect toRect(AtspiRect *rect)
{
    if (!rect)
        return {};
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

// One read of one process, on the AT-SPI thread. Each D-Bus call may wait only for what is left of the
// read's time-out, and once that is spent the read gives up: a hung application costs one time-out, not one
// per call.
class FocusRead
{
public:
    explicit FocusRead(QDeadlineTimer deadline)
        : m_deadline(deadline)
    { }

    std::optional<FocusedText> run(qint64 pid);

private:
    // False once the time is spent; otherwise bounds the next call by what is left.
    bool budget()
    {
        const qint64 left = m_deadline.remainingTime();
        if (left == 0)
            return false;
        const int timeout = left < 0 ? 1000 : int(left);
        atspi_set_timeout(timeout, timeout);
        return true;
    }
    bool has(AtspiAccessible *object, AtspiStateType state);
    AtspiAccessible *findFocused(AtspiAccessible *object, int depth);
    std::optional<QRect> extents(AtspiAccessible *object);

    QDeadlineTimer m_deadline;
    int m_visits = 0;
};

bool FocusRead::has(AtspiAccessible *object, AtspiStateType state)
{
    if (!budget())
        return false;
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    const bool result = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return result;
}

// Depth first over showing children: toolkits without the Collection interface (Qt) need the walk.
AtspiAccessible *FocusRead::findFocused(AtspiAccessible *object, int depth)
{
    if (!object || depth > kMaxDepth || ++m_visits > kMaxVisits || !budget())
        return nullptr;
    if (has(object, ATSPI_STATE_FOCUSED))
        return static_cast<AtspiAccessible *>(g_object_ref(object));
    if (!budget())
        return nullptr;
    const int children = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < children && i < 2000 && budget(); ++i) {
        Object child(atspi_accessible_get_child_at_index(object, i, nullptr));
        if (!child || !has(child.get(), ATSPI_STATE_SHOWING))
            continue;
        if (AtspiAccessible *found = findFocused(child.get(), depth + 1))
            return found;
    }
    return nullptr;
}

std::optional<QRect> FocusRead::extents(AtspiAccessible *object)
{
    if (!budget())
        return std::nullopt;
    AtspiComponent *component = atspi_accessible_get_component_iface(object);
    if (!component)
        return std::nullopt;
    const QRect rect = toRect(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr));
    g_object_unref(component);
    return rect;
}

std::optional<FocusedText> FocusRead::run(qint64 pid)
{
    if (!budget())
        return std::nullopt;
    Object desktop(atspi_get_desktop(0));
    Object application;
    const int count = desktop ? atspi_accessible_get_child_count(desktop.get(), nullptr) : 0;
    for (int i = 0; i < count && !application && budget(); ++i) {
        Object candidate(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (candidate && qint64(atspi_accessible_get_process_id(candidate.get(), nullptr)) == pid)
            application = std::move(candidate);
    }
    if (!application)
        return std::nullopt;
    Object focused(findFocused(application.get(), 0));
    if (!focused || !budget())
        return std::nullopt;

    FocusedText result;
    result.secure = atspi_accessible_get_role(focused.get(), nullptr) == ATSPI_ROLE_PASSWORD_TEXT;
    result.elementRect = extents(focused.get());
    if (AtspiText *text = budget() ? atspi_accessible_get_text_iface(focused.get()) : nullptr) {
        if (budget() && atspi_text_get_n_selections(text, nullptr) > 0 && budget()) {
            AtspiRange *range = atspi_text_get_selection(text, 0, nullptr);
            if (range && range->end_offset > range->start_offset && budget()) {
                gchar *selected = atspi_text_get_text(text, range->start_offset, range->end_offset, nullptr);
                if (selected)
                    result.selectedText = QString::fromUtf8(selected);
                g_free(selected);
                if (budget())
                    result.selectionRect = toRect(atspi_text_get_range_extents(
                        text, range->start_offset, range->end_offset, ATSPI_COORD_TYPE_SCREEN, nullptr));
            }
            g_free(range);
        }
        g_object_unref(text);
    }
    // The window: the nearest ancestor that is a frame, window or dialog.
    for (Object parent(budget() ? atspi_accessible_get_parent(focused.get(), nullptr) : nullptr); parent && budget();
         parent.reset(atspi_accessible_get_parent(parent.get(), nullptr))) {
        const AtspiRole role = atspi_accessible_get_role(parent.get(), nullptr);
        if (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG) {
            result.windowRect = extents(parent.get());
            break;
        }
        if (role == ATSPI_ROLE_APPLICATION)
            break;
    }
    // Calls cut short by the deadline leave holes: an application that did not answer in time told nothing.
    if (m_deadline.hasExpired())
        return std::nullopt;
    return result;
}

// libatspi's main context: made once and never freed, since libatspi keeps pointing at it. Only the AT-SPI
// thread iterates it, before each read (incoming messages, libatspi's deferred cache updates).
GMainContext *atspiContext()
{
    static GMainContext *const context = g_main_context_new();
    return context;
}

// Handles what arrived for libatspi since the last read. libatspi opens a private connection to each
// application that offers one (GTK does) and attaches it to the default main context, which the GUI thread
// iterates: two threads would then read one connection, and a reply taken by the GUI thread leaves the call
// here waiting for its time-out. Passing the main context through a spare one moves every connection
// libatspi holds to ours (setting the same context again would do nothing).
void drain()
{
    static GMainContext *const spare = g_main_context_new();
    while (g_main_context_iteration(atspiContext(), FALSE)) { }
    atspi_set_main_context(spare);
    atspi_set_main_context(atspiContext());
}

} // namespace

// The one thread that makes libatspi calls, alive while any reader is.
class AtspiThread
{
public:
    AtspiThread()
    {
        m_thread.setObjectName(QStringLiteral("AT-SPI"));
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
        post([this] {
            m_started = atspi_init() >= 0; // 1 when started before: fine too
            atspi_set_main_context(atspiContext()); // away from the GUI thread's default context
            drain();
        });
    }

    ~AtspiThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    // The one thread for every reader of the process.
    static std::shared_ptr<AtspiThread> shared()
    {
        static QMutex mutex;
        static std::weak_ptr<AtspiThread> current;
        const QMutexLocker lock(&mutex);
        std::shared_ptr<AtspiThread> thread = current.lock();
        if (!thread) {
            thread = std::make_shared<AtspiThread>();
            current = thread;
        }
        return thread;
    }

    template<typename Work>
    void post(Work work)
    {
        QMetaObject::invokeMethod(m_worker, std::move(work), Qt::QueuedConnection);
    }

    // Whether libatspi could start; read on the AT-SPI thread only.
    [[nodiscard]] bool started() const { return m_started; }

private:
    QThread m_thread;
    QObject *m_worker = nullptr; // lives on m_thread, deleted when it finishes
    bool m_started = false;
};

AtspiReader::AtspiReader()
    : m_thread(AtspiThread::shared())
{ }

AtspiReader::~AtspiReader() = default;

bool AtspiReader::isTrusted() const
{
    return QGuiApplication::platformName() == u"xcb";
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

QCoro::Task<std::optional<FocusedText>> AtspiReader::focused(qint64 pid, std::chrono::milliseconds timeout)
{
    // Our own process answers on its GUI thread, which may be the one waiting here.
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        co_return std::nullopt;
    // The deadline starts now: time spent waiting behind another read counts.
    const QDeadlineTimer deadline(timeout);
    auto result = std::make_shared<std::optional<FocusedText>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    m_thread->post([thread = m_thread.get(), pid, deadline, result, promise] {
        if (thread->started() && !deadline.hasExpired()) {
            drain();
            *result = FocusRead(deadline).run(pid);
        }
        promise->finish();
    });
    promise.reset(); // a read that never runs (the thread stopping) cancels the future: nothing found
    co_await done;
    co_return *result;
}
