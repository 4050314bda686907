#include "desktop/settingswindowcontroller.h"

#include "desktop/windowmanager.h"

#include <QMetaEnum>

SettingsWindowController::SettingsWindowController(WindowManager &windows, QObject *parent)
    : QObject(parent)
    , m_windows(windows)
{ }

void SettingsWindowController::open(Tab tab)
{
    setTab(tab);
    m_windows.openSettings();
}

void SettingsWindowController::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

QString SettingsWindowController::rawValue(Tab tab)
{
    // The enumerators' names, lower-cased.
    return QString::fromLatin1(QMetaEnum::fromType<Tab>().valueToKey(int(tab))).toLower();
}

std::optional<SettingsWindowController::Tab> SettingsWindowController::fromRawValue(const QString &raw)
{
    const QString name = raw.trimmed().toLower();
    if (name == u"phone")
        return Tab::IPhone;
    const QMetaEnum tabs = QMetaEnum::fromType<Tab>();
    for (int i = 0; i < tabs.keyCount(); ++i) {
        if (name == QString::fromLatin1(tabs.key(i)).toLower())
            return Tab(tabs.value(i));
    }
    return std::nullopt;
}
