#include "platform/linux/waylandpanels.h"

#include "plasma-shell-client-protocol.h"
#include "platform/log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <wayland-client.h>

namespace {

// What is used: skipping the taskbar came with version 2, the keyboard switch with 4, the switcher with 5.
constexpr uint32_t kShellVersion = 5;

template<typename T>
T *nativeResource(const char *name, QWindow *window = nullptr)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<T *>(window ? native->nativeResourceForWindow(name, window)
                                   : native->nativeResourceForIntegration(name));
}

} // namespace

// One panel's window: follows Qt's surfaces for it (Qt makes one at each showing and drops it at hiding) and
// describes each to the compositor, then keeps the compositor told where the window is.
class WaylandPanel : public QObject
{
    Q_OBJECT

public:
    WaylandPanel(WaylandPanels &panels, QWindow &window, WindowTypes::Kind kind)
        : QObject(&window)
        , m_panels(panels)
        , m_window(window)
        , m_kind(kind)
    {
        window.installEventFilter(this);
        if (window.handle())
            follow();
    }

    ~WaylandPanel() override { detach(); }

    void setTakesKeyboard(bool takes)
    {
        m_takesKeyboard = takes;
        if (m_surface && m_panels.m_shellVersion >= 4)
            org_kde_plasma_surface_set_panel_takes_focus(m_surface, takes);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface) {
            if (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceCreated)
                follow();
            else
                detach();
        } else if (event->type() == QEvent::Move && m_surface) {
            org_kde_plasma_surface_set_position(m_surface, m_window.x(), m_window.y());
        }
        return false;
    }

public Q_SLOTS:
    // Before anything of the surface is shown: the compositor then neither places the window itself nor gives
    // it the keyboard.
    void attach()
    {
        if (m_surface || !m_panels.m_shell)
            return;
        auto *surface = nativeResource<wl_surface>("surface", &m_window);
        if (!surface)
            return;
        m_surface = org_kde_plasma_shell_get_surface(m_panels.m_shell, surface);
        const uint32_t version = m_panels.m_shellVersion;
        switch (m_kind) {
        case WindowTypes::Kind::Notice:
            org_kde_plasma_surface_set_role(m_surface, ORG_KDE_PLASMA_SURFACE_ROLE_NOTIFICATION);
            break;
        case WindowTypes::Kind::Sidebar:
        case WindowTypes::Kind::Dock:
            // A panel by default keeps other windows out of its part of the screen; these float above them.
            org_kde_plasma_surface_set_role(m_surface, ORG_KDE_PLASMA_SURFACE_ROLE_PANEL);
            org_kde_plasma_surface_set_panel_behavior(m_surface,
                                                      ORG_KDE_PLASMA_SURFACE_PANEL_BEHAVIOR_WINDOWS_GO_BELOW);
            break;
        }
        if (version >= 2)
            org_kde_plasma_surface_set_skip_taskbar(m_surface, 1);
        if (version >= 5)
            org_kde_plasma_surface_set_skip_switcher(m_surface, 1);
        setTakesKeyboard(m_takesKeyboard);
        org_kde_plasma_surface_set_position(m_surface, m_window.x(), m_window.y());
    }

    void detach()
    {
        if (m_surface)
            org_kde_plasma_surface_destroy(m_surface);
        m_surface = nullptr;
    }

private:
    // Qt's window for this platform window tells when it makes and drops a surface; it has no public type in
    // this Qt, but its signals are reachable by name.
    void follow()
    {
        auto *platformWindow = dynamic_cast<QObject *>(m_window.handle());
        if (!platformWindow || platformWindow == m_followed)
            return;
        m_followed = platformWindow;
        // Qt 6.4 says a surface goes before it destroys it, so the description goes first, as the protocol asks.
        if (!connect(platformWindow, SIGNAL(wlSurfaceCreated()), this, SLOT(attach()), Qt::DirectConnection)
            || !connect(platformWindow, SIGNAL(wlSurfaceDestroyed()), this, SLOT(detach()), Qt::DirectConnection))
            qCWarning(lcPlatform) << "This Qt does not say when it remakes a window's surface: panels shown again"
                                     " are placed by the compositor";
        attach();
    }

    WaylandPanels &m_panels;
    QWindow &m_window;
    const WindowTypes::Kind m_kind;
    QPointer<QObject> m_followed;
    org_kde_plasma_surface *m_surface = nullptr;
    bool m_takesKeyboard = false;
};

void WaylandPanels::announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *panels = static_cast<WaylandPanels *>(data);
    if (panels->m_shell || qstrcmp(interface, org_kde_plasma_shell_interface.name) != 0)
        return;
    panels->m_shellVersion = std::min(version, kShellVersion);
    panels->m_shell = static_cast<org_kde_plasma_shell *>(
        wl_registry_bind(registry, name, &org_kde_plasma_shell_interface, panels->m_shellVersion));
}

WaylandPanels::WaylandPanels()
{
    auto *display = nativeResource<wl_display>("wl_display");
    if (!display)
        return;
    // The answer is awaited on a queue of its own (Qt reads the same connection), once at the start, so that what
    // the desktop allows is known before the first panel is made. Later events go to Qt's queue, which Qt
    // dispatches on this thread.
    static constexpr wl_registry_listener listener{&WaylandPanels::announced, [](void *, wl_registry *, uint32_t) {}};
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    m_registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(m_registry, &listener, this);
    wl_display_roundtrip_queue(display, queue);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(m_registry), nullptr);
    if (m_shell)
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(m_shell), nullptr);
    wl_event_queue_destroy(queue);
}

WaylandPanels::~WaylandPanels()
{
    if (m_shell)
        org_kde_plasma_shell_destroy(m_shell);
    if (m_registry)
        wl_registry_destroy(m_registry);
}

void WaylandPanels::makePanel(QWindow &window, Kind kind)
{
    if (!window.findChild<WaylandPanel *>(QString(), Qt::FindDirectChildrenOnly))
        new WaylandPanel(*this, window, kind);
}

void WaylandPanels::setTakesKeyboard(QWindow &window, bool takes)
{
    window.setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    if (auto *panel = window.findChild<WaylandPanel *>(QString(), Qt::FindDirectChildrenOnly))
        panel->setTakesKeyboard(takes);
}

bool WaylandPanels::placesPanels() const
{
    return m_shell;
}

#include "waylandpanels.moc"
