#pragma once

#include "platform/desktoplook.h"

#include <QDBusVariant>

class X11Connection;

// The desktop's look on Linux: the colour scheme from the settings portal
// (org.freedesktop.appearance color-scheme, followed as it changes), the compositor from the X11
// _NET_WM_CM_Sn selection, and KWin's blur-behind window property.
class LinuxLook : public DesktopLook
{
    Q_OBJECT

public:
    explicit LinuxLook(X11Connection &x11, QObject *parent = nullptr);

    [[nodiscard]] Scheme colorScheme() const override { return m_scheme; }
    [[nodiscard]] bool compositing() const override;
    void blurBehind(QWindow *window) override;

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setScheme(uint portalValue);

    X11Connection &m_x11;
    Scheme m_scheme = Scheme::NoPreference;
};
