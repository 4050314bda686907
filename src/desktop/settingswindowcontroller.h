#pragma once

#include "desktop/qmlinstance.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class WindowManager;

// The settings window's state: which tab it shows. The tray's "Stats…" opens it on the Stats tab.
class SettingsWindowController : public QObject, public QmlInstance<SettingsWindowController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Tab tab READ tab WRITE setTab NOTIFY tabChanged)

public:
    // The tabs, in their order.
    enum class Tab { General, AI, Stats, IPhone, Account };
    Q_ENUM(Tab)

    explicit SettingsWindowController(WindowManager &windows, QObject *parent = nullptr);

    // Opens the window (or brings the open one forward) on `tab`.
    Q_INVOKABLE void open(SettingsWindowController::Tab tab);
    [[nodiscard]] Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    // The tab's stored name ("general", "ai", "stats", "iphone", "account"), as `scrivlo --status` reports it.
    [[nodiscard]] static QString rawValue(Tab tab);
    // The tab of a stored name ("phone" too, as the tab is labelled on Linux), or nothing.
    [[nodiscard]] static std::optional<Tab> fromRawValue(const QString &raw);

Q_SIGNALS:
    void tabChanged();

private:
    WindowManager &m_windows;
    Tab m_tab = Tab::General;
};
