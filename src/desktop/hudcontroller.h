#pragma once

#include "desktop/presenter.h"
#include "desktop/qmlinstance.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class QPropertyAnimation;

class Screens;
class TextBridge;
class WindowTypes;

// The heads-up message near the bottom of the screen the user works on: progress and results of runs
// started by hot key. A new message replaces the shown one at once, with its own hiding time.
class HudController : public QObject, public QmlInstance<HudController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY messageChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY messageChanged)
    Q_PROPERTY(bool spinning READ spinning NOTIFY messageChanged)

public:
    static constexpr int bottomOffset = 72;

    // `makePanel` builds the panel at the first message; its content reads this controller's properties.
    HudController(TextBridge &bridge, Screens &screens, WindowTypes &windowTypes,
                  std::function<QWindow *(HudController *)> makePanel, QObject *parent = nullptr);
    ~HudController() override;

    void show(const HudMessage &message);
    void hide();

    [[nodiscard]] QString text() const { return m_message.text; }
    [[nodiscard]] QString symbol() const { return m_message.symbol; }
    [[nodiscard]] bool spinning() const { return m_message.spinning; }
    [[nodiscard]] QWindow *panel() const { return m_panel; }
    [[nodiscard]] bool isShown() const;

    // The frame of a message of `size`: centred on `available`, its bottom 72 above the bottom edge.
    [[nodiscard]] static QRect frame(const QSize &size, const QRect &available);

Q_SIGNALS:
    void messageChanged();

private:
    [[nodiscard]] QSize fittingSize() const;

    TextBridge &m_bridge;
    Screens &m_screens;
    WindowTypes &m_windowTypes;
    std::function<QWindow *(HudController *)> m_makePanel;
    QPointer<QWindow> m_panel;
    HudMessage m_message;
    QTimer m_hideTimer;
    QPropertyAnimation *m_fade = nullptr;
};
