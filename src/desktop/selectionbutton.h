#pragma once

#include "desktop/clickcounter.h"
#include "desktop/promptmenumodel.h"
#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <optional>

class ActiveWindowTracker;
class AppModel;
class AppSettings;
class AuthService;
class InputWatch;
class Presenter;
class PrimarySelection;
class PromptStore;
class QAbstractItemModel;
class QPropertyAnimation;
class Screens;
class TextBridge;

// The small button beside a fresh mouse selection in another application. It watches the mouse everywhere,
// decides whether a press and release made a selection (a drag, or a double or triple click), reads the
// selection 0.18 s later (accessibility first; else PRIMARY, when the active application took it after the
// press), and shows itself beside the pointer. Clicked, it becomes a menu of the first six prompts, each run
// on the selection like a hot key, and an entry that opens the sidebar. Refusals are silent.
class SelectionButton : public QObject, public QmlInstance<SelectionButton>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(QAbstractItemModel *menu READ menu CONSTANT)
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(QString allPromptsLabel READ allPromptsLabel CONSTANT)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)

public:
    static constexpr int dragDistance = 6; // a drag of more than this counts
    static constexpr std::chrono::milliseconds checkDelay{180};
    static constexpr int minLength = 2;
    static constexpr int maxLength = 12000;
    static constexpr QSize buttonSize{30, 30};
    static constexpr QSize menuSize{230, 264};
    static constexpr int offset = 10; // right of and below the pointer
    static constexpr int above = 14; // the gap when placed above it instead
    static constexpr int edgeMargin = 6;
    static constexpr int menuRows = 6;
    static constexpr std::chrono::milliseconds fadeIn{120};
    static constexpr std::chrono::milliseconds hideAfterShowing{5000};
    static constexpr std::chrono::milliseconds hideAfterLeaving{2000};

    struct Parts
    {
        AppSettings &settings;
        AuthService &auth;
        TextBridge &bridge;
        ActiveWindowTracker &windows;
        PrimarySelection &primary;
        Screens &screens;
        PromptStore &prompts;
        QAbstractItemModel &promptList; // the rows of `prompts`, as the views list them
        AppModel &model;
        Presenter &presenter;
    };

    // `panel` holds the bubble's view; it is placed, shown and hidden from here only.
    SelectionButton(Parts parts, QWindow *panel, QObject *parent = nullptr);
    ~SelectionButton() override;

    // Starts watching the mouse through `watch`, once; false when the desktop does not allow it.
    bool start(InputWatch &watch);

    [[nodiscard]] bool expanded() const { return m_expanded; }
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] QAbstractItemModel *menu() { return &m_menu; }
    [[nodiscard]] QWindow *panel() const { return m_panel; }
    [[nodiscard]] static QString buttonLabel();
    [[nodiscard]] static QString allPromptsLabel();
    [[nodiscard]] static QString closeLabel();

    // The button clicked: the menu replaces it.
    Q_INVOKABLE void expand();
    // A prompt of the menu: the bubble goes, and the prompt runs on the selection as a hot key would run it.
    Q_INVOKABLE void runPrompt(const QString &promptId);
    // "All prompts…": the bubble goes and the sidebar opens.
    Q_INVOKABLE void openSidebar();
    Q_INVOKABLE void hide();
    Q_INVOKABLE void pointerEntered();
    Q_INVOKABLE void pointerExited();

    // The rules, for tests and for the views.
    // Whether a press at `down` and a release at `up` of a click counted `clicks` may have selected text.
    [[nodiscard]] static bool maySelect(QPoint down, QPoint up, int clicks);
    // Whether `text`, without white space at its ends, has 2 to 12,000 characters (as the user sees them).
    [[nodiscard]] static bool acceptsLength(const QString &text);
    // Where a bubble of `size` goes for the pointer at `anchor` on a screen whose free area is `visible`:
    // right of and below the pointer, else left of it near the right edge and above it near the bottom.
    [[nodiscard]] static QRect frame(QPoint anchor, QSize size, const QRect &visible);

    void setOwnPid(qint64 pid) { m_ownPid = pid; } // tests

Q_SIGNALS:
    void expandedChanged();
    void shownChanged();
    // A release was dealt with: the button was shown for it, or not.
    void decided(bool shown);

private:
    void pressed(QPoint at, quint32 time);
    void released(QPoint at);
    [[nodiscard]] QCoro::Task<> check(QPoint at, quint64 generation);
    // The selected text of the active application, or nothing when it is not to be offered.
    [[nodiscard]] QCoro::Task<std::optional<QString>> selection(quint64 generation);
    void show(QPoint anchor);
    void place(QSize size);
    void setExpanded(bool expanded);
    void scheduleHide(std::chrono::milliseconds after);
    [[nodiscard]] QRect visibleAreaAt(QPoint point) const;
    // Whether `at` lies on a window of Scrivlo's own, which the watch sees like any other.
    [[nodiscard]] static bool ownWindowAt(QPoint at);

    Parts m_parts;
    QPointer<QWindow> m_panel;
    PromptMenuModel m_menu;
    ClickCounter m_clicks;
    bool m_started = false;
    bool m_expanded = false;
    bool m_pressInOwnWindow = false;
    std::optional<QPoint> m_downPoint;
    QPoint m_anchor;
    QPoint m_checkPoint;
    quint64 m_generation = 0; // grows with every press: a check begun before it is void
    quint64 m_primaryAtPress = 0;
    QTimer m_checkWork;
    QTimer m_hideWork;
    QPropertyAnimation *m_fade = nullptr;
    qint64 m_ownPid;
};
