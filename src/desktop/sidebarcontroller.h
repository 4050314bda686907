#pragma once

#include "desktop/qmlinstance.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class AppSettings;
class AppState;
class EventLog;
class PromptStore;
class QParallelAnimationGroup;

class Screens;
class TextBridge;

// The sidebar panel: it slides in at the right edge of the screen the user works on and out again, never
// taking the user's application out of focus, and counts the openings by mouse to suggest the hot key.
class SidebarController : public QObject, public QmlInstance<SidebarController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString signInHint READ signInHint CONSTANT)
    Q_PROPERTY(QString hideLabel READ hideLabel CONSTANT)

public:
    static constexpr int width = 340;
    static constexpr int margin = 10;

    struct Parts
    {
        TextBridge &bridge;
        Screens &screens;
        PromptStore &prompts;
        AppSettings &settings;
        AppState &state;
        EventLog &events;
    };

    // `panel` is the window that holds the sidebar's view; it is placed and shown from here only.
    SidebarController(Parts parts, QWindow *panel, QObject *parent = nullptr);
    ~SidebarController() override;

    // `source` tells what opened it ("hotkey", "menu_bar", …); `screen` is an index into the screen list.
    Q_INVOKABLE void show(const QString &source, std::optional<int> screen = std::nullopt);
    Q_INVOKABLE void hide();
    Q_INVOKABLE void toggle(const QString &source);
    [[nodiscard]] bool isVisible() const { return m_visible; }
    [[nodiscard]] QWindow *panel() const { return m_panel; }
    // What the sidebar says while nobody is signed in.
    [[nodiscard]] static QString signInHint();
    // The close button's name and help.
    [[nodiscard]] static QString hideLabel();

    // Where the panel rests on a screen whose available area is `available`.
    [[nodiscard]] static QRect restingFrame(const QRect &available);

Q_SIGNALS:
    void visibleChanged();
    // The hot-key tip is due: the notice to show.
    void tipDue(const QString &text);

private:
    void coachHotkey(const QString &source);
    void animate(int x, double opacity, bool easeOut, int milliseconds);

    Parts m_parts;
    QPointer<QWindow> m_panel;
    QParallelAnimationGroup *m_animation = nullptr;
    bool m_visible = false;
    std::optional<int> m_screen;
};
