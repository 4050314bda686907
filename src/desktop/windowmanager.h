#pragma once

#include "core/prompt.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <functional>
#include <optional>

class EventLog;

// The ordinary windows: settings, the prompt editor and the tour, at most one of each. Unlike the panels
// they take focus; closing one forgets it, and the next open builds a fresh one.
class WindowManager : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Settings, Editor, Tour };
    using Factory = std::function<QWindow *(Kind kind, const std::optional<Prompt> &prompt)>;

    WindowManager(EventLog &events, Factory factory, QObject *parent = nullptr);
    ~WindowManager() override;

    Q_INVOKABLE void openSettings();
    // Replaces an open editor, dropping what it held.
    void openEditor(const std::optional<Prompt> &prompt);
    // The tour window, placed at `frame` when it is built (centred on its screen otherwise); an open one comes
    // to the front where it is.
    QWindow *openTour(const std::optional<QRect> &frame = std::nullopt);
    void closeSettingsAndEditor();

    [[nodiscard]] QWindow *settingsWindow() const { return m_settings; }
    [[nodiscard]] QWindow *editorWindow() const { return m_editor; }
    [[nodiscard]] QWindow *tourWindow() const { return m_tour; }

private:
    QWindow *open(QPointer<QWindow> &slot, Kind kind, const std::optional<Prompt> &prompt, const QString &title,
                  const std::optional<QRect> &frame = std::nullopt);
    static void close(QPointer<QWindow> &slot);

    EventLog &m_events;
    Factory m_factory;
    QPointer<QWindow> m_settings;
    QPointer<QWindow> m_editor;
    QPointer<QWindow> m_tour;
};
