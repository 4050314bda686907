#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class HotKeyGrabber;

// The ten fixed bindings: Ctrl+Alt+Space toggles the sidebar, Ctrl+Alt+1…9 run the first nine prompts.
// Actions run queued on the event loop, after the system's key event has been handled.
class HotKeys : public QObject
{
    Q_OBJECT

public:
    static constexpr int sidebarId = 100;

    // What the bindings act on (the application model and the sidebar).
    struct Actions
    {
        std::function<void()> toggleSidebar;
        std::function<void(int index)> runPrompt; // 0-based
    };

    explicit HotKeys(HotKeyGrabber &grabber, QObject *parent = nullptr);

    // Registers Ctrl+Alt+Space (id 100), then Ctrl+Alt+1…9 (ids 1…9). A combination another program holds
    // is logged as a warning and otherwise left alone: the others still work.
    void registerAll(Actions actions);
    // Stores the action and asks for the combination, described for desktops that list it in their own
    // settings; a later registration of the same id replaces it.
    void registerKey(int id, Qt::Key key, const QString &description, std::function<void()> action);

    [[nodiscard]] static QString describe(Qt::Key key); // "Ctrl+Alt+2"

private:
    void dispatch(int id);

    HotKeyGrabber &m_grabber;
    QHash<int, std::function<void()>> m_handlers;
};
