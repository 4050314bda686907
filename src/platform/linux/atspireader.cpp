#include "platform/linux/atspireader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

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

bool has(AtspiAccessible *object, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    const bool result = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return result;
}

// Depth first over showing children: toolkits without the Collection interface (Qt) need the walk.
AtspiAccessible *findFocused(AtspiAccessible *object, int depth, int &visits)
{
    if (!object || depth > kMaxDepth || ++visits > kMaxVisits)
        return nullptr;
    if (has(object, ATSPI_STATE_FOCUSED))
        return static_cast<AtspiAccessible *>(g_object_ref(object));
    const int children = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < children && i < 2000; ++i) {
        Object child(atspi_accessible_get_child_at_index(object, i, nullptr));
        if (!child || !has(child.get(), ATSPI_STATE_SHOWING))
            continue;
        if (AtspiAccessible *found = findFocused(child.get(), depth + 1, visits))
            return found;
    }
    return nullptr;
}

std::optional<QRect> extents(AtspiAccessible *object)
{
    AtspiComponent *component = atspi_accessible_get_component_iface(object);
    if (!component)
        return std::nullopt;
    const QRect rect = toRect(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr));
    g_object_unref(component);
    return rect;
}

} // namespace

AtspiReader::AtspiReader()
{
    m_started = atspi_init() >= 0; // 1 when already started: fine too
}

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

std::optional<FocusedText> AtspiReader::focused(qint64 pid, std::chrono::milliseconds timeout)
{
    // Asking our own process from its GUI thread would wait on ourselves.
    if (!m_started || pid <= 0 || pid == QCoreApplication::applicationPid())
        return std::nullopt;
    atspi_set_timeout(int(timeout.count()), int(timeout.count()));

    Object desktop(atspi_get_desktop(0));
    Object application;
    const int count = desktop ? atspi_accessible_get_child_count(desktop.get(), nullptr) : 0;
    for (int i = 0; i < count && !application; ++i) {
        Object candidate(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (candidate && qint64(atspi_accessible_get_process_id(candidate.get(), nullptr)) == pid)
            application = std::move(candidate);
    }
    if (!application)
        return std::nullopt;
    int visits = 0;
    Object focused(findFocused(application.get(), 0, visits));
    if (!focused)
        return std::nullopt;

    FocusedText result;
    result.secure = atspi_accessible_get_role(focused.get(), nullptr) == ATSPI_ROLE_PASSWORD_TEXT;
    result.elementRect = extents(focused.get());
    if (AtspiText *text = atspi_accessible_get_text_iface(focused.get())) {
        if (atspi_text_get_n_selections(text, nullptr) > 0) {
            AtspiRange *range = atspi_text_get_selection(text, 0, nullptr);
            if (range && range->end_offset > range->start_offset) {
                gchar *selected = atspi_text_get_text(text, range->start_offset, range->end_offset, nullptr);
                if (selected)
                    result.selectedText = QString::fromUtf8(selected);
                g_free(selected);
                result.selectionRect = toRect(atspi_text_get_range_extents(text, range->start_offset, range->end_offset,
                                                                           ATSPI_COORD_TYPE_SCREEN, nullptr));
            }
            g_free(range);
        }
        g_object_unref(text);
    }
    // The window: the nearest ancestor that is a frame, window or dialog.
    for (Object parent(atspi_accessible_get_parent(focused.get(), nullptr)); parent;
         parent.reset(atspi_accessible_get_parent(parent.get(), nullptr))) {
        const AtspiRole role = atspi_accessible_get_role(parent.get(), nullptr);
        if (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG) {
            result.windowRect = extents(parent.get());
            break;
        }
        if (role == ATSPI_ROLE_APPLICATION)
            break;
    }
    return result;
}
