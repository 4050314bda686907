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
class QTimer;

class Screens;
class TextBridge;
class WindowTypes;

// The sidebar panel: it slides in at the right edge of the screen the user works on and out again, never
// taking the user's application out of focus, and counts the openings by mouse to suggest the hot key.
class SidebarController : public QObject, public QmlInstance<SidebarController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString hideLabel READ hideLabel CONSTANT)
    Q_PROPERTY(bool typing READ typing NOTIFY typingChanged)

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
        WindowTypes &windowTypes;
    };

    // `panel` is the window that holds the sidebar's view; it is placed and shown from here only.
    SidebarController(Parts parts, QWindow *panel, QObject *parent = nullptr);
    ~SidebarController() override;

    // `source` tells what opened it ("hotkey", "menu_bar", …); `screen` is an index into the screen list.
    Q_INVOKABLE void show(const QString &source, std::optional<int> screen = std::nullopt);
    Q_INVOKABLE void hide();
    Q_INVOKABLE void toggle(const QString &source);
    // A field, menu or dialog that needs the keyboard is used (true) or left (false): only then does the panel
    // take the keyboard, and afterwards the user's application gets it back. Moving between two fields keeps
    // it, and so does moving through the panel's controls with Tab: once the user navigates by keyboard, the
    // panel keeps the keyboard until endTyping(), the panel hides, or the user turns to another window.
    Q_INVOKABLE void setTyping(bool typing);
    // The keyboard goes back to the user's application now (a run starts, Escape in a field).
    Q_INVOKABLE void endTyping();
    [[nodiscard]] bool typing() const { return m_typing; }
    [[nodiscard]] bool isVisible() const { return m_visible; }
    // The index of the screen it was last shown on.
    [[nodiscard]] std::optional<int> screen() const { return m_screen; }
    [[nodiscard]] QWindow *panel() const { return m_panel; }
    // The close button's name and help.
    [[nodiscard]] static QString hideLabel();

    // Where the panel rests on a screen whose available area is `available`.
    [[nodiscard]] static QRect restingFrame(const QRect &available);

Q_SIGNALS:
    void visibleChanged();
    void screenChanged();
    void typingChanged();
    // The hot-key tip is due: the notice to show.
    void tipDue(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void coachHotkey(const QString &source);
    void animate(int x, double opacity, bool easeOut, int milliseconds);

    Parts m_parts;
    QPointer<QWindow> m_panel;
    QParallelAnimationGroup *m_animation = nullptr;
    bool m_visible = false;
    bool m_typing = false;
    bool m_navigating = false; // Tab was pressed in the panel while it had the keyboard
    QTimer *m_typingEnd = nullptr; // lets the focus move to the next field before the keyboard goes back
    std::optional<int> m_screen;
};
