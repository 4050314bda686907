#include "app/mouseways.h"

#include "app/services.h"
#include "core/log.h"
#include "desktop/panelview.h"
#include "desktop/theme.h"
#include "platform/linux/linuxplatform.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickView>
#include <QScreen>

using namespace std::chrono_literals;

namespace {

const QUrl kShellViews(QStringLiteral("qrc:/Scrivlo/Ui/shell/"));

// A rounded rectangle as a window shape: on a plain X server, without a compositor to blend the window's
// transparent corners, only the shape is shown.
QRegion rounded(QSize size, int radius)
{
    if (radius * 2 >= qMin(size.width(), size.height()))
        return QRegion(QRect(QPoint(), size), QRegion::Ellipse);
    const int w = size.width();
    const int h = size.height();
    const int d = radius * 2;
    return QRegion(radius, 0, w - d, h) + QRegion(0, radius, w, h - d) + QRegion(0, 0, d, d, QRegion::Ellipse)
        + QRegion(w - d, 0, d, d, QRegion::Ellipse) + QRegion(0, h - d, d, d, QRegion::Ellipse)
        + QRegion(w - d, h - d, d, d, QRegion::Ellipse);
}

QJsonObject frameOf(const QWindow *window)
{
    const QRect frame = window->geometry();
    return {{QStringLiteral("visible"), window->isVisible()},
            {QStringLiteral("x"), frame.x()},
            {QStringLiteral("y"), frame.y()},
            {QStringLiteral("width"), frame.width()},
            {QStringLiteral("height"), frame.height()}};
}

QQuickView *makeBubble(QQmlEngine &engine)
{
    // A pop-up the window manager leaves alone (override-redirect) and that never takes focus.
    QQuickView *view = PanelView::make(engine);
    view->setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                   | Qt::BypassWindowManagerHint);
    view->setTitle(QStringLiteral("Scrivlo selection button"));
    view->resize(SelectionButton::buttonSize);
    return view;
}

} // namespace

MouseWays::MouseWays(Parts parts)
    : m_parts(parts)
    , m_bubbleView(makeBubble(parts.engine))
    , m_button({parts.services.settings, parts.services.auth, parts.bridge, parts.platform.windows(),
                parts.platform.primary(), parts.platform.screens(), parts.services.prompts, parts.promptList,
                parts.model, parts.presenter},
               m_bubbleView.get())
    , m_tabs({parts.services.settings, parts.services.state, parts.platform.screens(), parts.sidebar},
             [this](EdgeTabWindow *tab) { return makeTabPanel(tab); })
{
    SelectionButton::setQmlInstance(&m_button);
    m_bubbleView->setSource(kShellViews.resolved(QUrl(QStringLiteral("SelectionBubble.qml"))));
    if (!Theme::instance().translucent()) {
        QObject::connect(&m_button, &SelectionButton::expandedChanged, m_bubbleView.get(), [this] {
            m_bubbleView->setMask(m_button.expanded() ? rounded(SelectionButton::menuSize, 12)
                                                      : rounded(SelectionButton::buttonSize, 15));
        });
        m_bubbleView->setMask(rounded(SelectionButton::buttonSize, 15));
    }
    QObject::connect(&m_screens, &ScreenWatch::changed, &m_tabs, &EdgeTab::rebuild);
}

MouseWays::~MouseWays() = default;

QWindow *MouseWays::makeTabPanel(EdgeTabWindow *tab)
{
    QJSEngine::setObjectOwnership(tab, QJSEngine::CppOwnership);
    QQuickView *view = PanelView::make(m_parts.engine);
    view->setTitle(QStringLiteral("Scrivlo edge tab"));
    if (const QList<QScreen *> screens = QGuiApplication::screens(); tab->screen() < screens.size())
        view->setScreen(screens[tab->screen()]);
    view->setInitialProperties({{QStringLiteral("tab"), QVariant::fromValue(tab)}});
    view->setSource(kShellViews.resolved(QUrl(QStringLiteral("EdgeTab.qml"))));
    view->resize(EdgeTabWindow::size);
    m_parts.platform.windowTypes().makePanel(*view, WindowTypes::Kind::Dock);
    return view;
}

void MouseWays::start()
{
    m_tabs.introduce(3s);
    if (!m_button.start(m_parts.platform.inputWatch()))
        qCInfo(lcDesktop) << "No selection button: the desktop does not let Scrivlo watch the mouse";
}

QJsonObject MouseWays::state() const
{
    QJsonObject button = frameOf(m_bubbleView.get());
    button.insert(QStringLiteral("expanded"), m_button.expanded());
    QJsonArray tabs;
    for (const auto &tab : m_tabs.tabs()) {
        QJsonObject entry = tab->panel() ? frameOf(tab->panel()) : QJsonObject();
        entry.insert(QStringLiteral("expanded"), tab->expanded());
        tabs.append(entry);
    }
    return {{QStringLiteral("selectionButton"), button},
            {QStringLiteral("edgeTabs"), tabs},
            {QStringLiteral("edgeTabPosition"), m_tabs.position()}};
}
