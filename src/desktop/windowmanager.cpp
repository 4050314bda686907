#include "desktop/windowmanager.h"

#include "core/eventlog.h"

#include <QScreen>

WindowManager::WindowManager(EventLog &events, Factory factory, QObject *parent)
    : QObject(parent)
    , m_events(events)
    , m_factory(std::move(factory))
{ }

WindowManager::~WindowManager()
{
    for (QPointer<QWindow> *slot : {&m_settings, &m_editor, &m_tour})
        close(*slot);
}

QWindow *WindowManager::open(QPointer<QWindow> &slot, Kind kind, const std::optional<Prompt> &prompt,
                             const QString &title, const std::optional<QRect> &frame)
{
    if (!slot) {
        QWindow *window = m_factory(kind, prompt);
        if (!window)
            return nullptr;
        window->setTitle(title);
        if (frame) {
            window->setGeometry(*frame);
        } else if (const QScreen *screen = window->screen()) {
            const QRect available = screen->availableGeometry();
            window->setPosition(available.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        // Closed by the user or by its content: forgotten at once (an open right after it builds a new one
        // rather than showing the one about to be deleted), and built afresh next time.
        connect(window, &QWindow::visibleChanged, window, [window, held = &slot](bool visible) {
            if (visible)
                return;
            if (*held == window)
                held->clear();
            window->deleteLater();
        });
        slot = window;
    }
    if (slot->windowStates() & Qt::WindowMinimized)
        slot->setWindowStates(slot->windowStates() & ~Qt::WindowMinimized);
    slot->show();
    slot->raise();
    slot->requestActivate();
    return slot;
}

void WindowManager::close(QPointer<QWindow> &slot)
{
    if (slot) {
        QWindow *window = slot;
        slot.clear();
        window->hide();
        window->deleteLater();
    }
}

void WindowManager::openSettings()
{
    if (open(m_settings, Kind::Settings, std::nullopt, QStringLiteral("Scrivlo Settings")))
        m_events.log(QStringLiteral("settings_opened"));
}

void WindowManager::openEditor(const std::optional<Prompt> &prompt)
{
    close(m_editor);
    open(m_editor, Kind::Editor, prompt, prompt ? QStringLiteral("Edit Prompt") : QStringLiteral("New Prompt"));
}

QWindow *WindowManager::openTour(const std::optional<QRect> &frame)
{
    return open(m_tour, Kind::Tour, std::nullopt, QStringLiteral("Welcome to Scrivlo"), frame);
}

void WindowManager::closeSettingsAndEditor()
{
    close(m_settings);
    close(m_editor);
}
