#pragma once

#include <QQuickView>

// The view of an ordinary window of Scrivlo's own (settings, prompt editor): exactly as big as its content, so
// that the window manager offers neither resizing nor a maximize button; and, where its content leaves them
// unused, Escape and Ctrl+W close it as they close a dialog.
class DialogView : public QQuickView
{
    Q_OBJECT

public:
    enum class Keys { Close, LeaveToContent };

    DialogView(QQmlEngine *engine, Keys keys);

    // Fixes the window to its root object's size, now and whenever the content changes it. Call after setSource.
    void fitContent();

    // The flags of such a window: a title, a menu, minimize and close; no maximize.
    [[nodiscard]] static Qt::WindowFlags fixedSizeFlags();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fit();

    Keys m_keys;
};
