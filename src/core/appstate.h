#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

// What Scrivlo remembers for itself, apart from the user's preferences, declared once: C++ type, getter,
// the rest of the setter's name, the key in the settings file, and the default.
#define SCRIVLO_STATE(X)                                                                                               \
    X(bool, didLaunchBefore, DidLaunchBefore, "didLaunchBefore", false)                                                \
    X(bool, trayMissingTold, TrayMissingTold, "trayMissingTold", false)                                                \
    X(bool, hotkeyTipShown, HotkeyTipShown, "hotkeyTipShown", false)                                                   \
    X(int, mouseOpens, MouseOpens, "mouseOpens", 0)                                                                    \
    X(QByteArray, authUser, AuthUser, "auth.user", QByteArray())                                                       \
    X(QString, analyticsClientId, AnalyticsClientId, "analytics.clientId", QString())                                  \
    X(double, edgeTabPosition, EdgeTabPosition, "edgeTabPosition", 0.62)                                               \
    X(QString, keyboardRestoreToken, KeyboardRestoreToken, "remoteDesktop.restoreToken", QString())

// The app's own memory (first launch, tips, the signed-in user, the analytics id, where the edge tab was
// dragged, the desktop's token for the keyboard the user allowed on Wayland), kept in the same file as the preferences
// but never shown as one. Every read asks the file, so after reload() it answers what another process wrote.
class AppState
{
public:
    // `filePath` empty means Scrivlo's own settings file, the one AppSettings uses.
    explicit AppState(const QString &filePath = {});

    // For each entry: `name()` (the default when absent or unreadable), `setName(value)`, written through
    // at once (false when the file could not be written), and `resetName()`, which removes it.
#define SCRIVLO_STATE_ACCESSORS(Type, name, Name, key, fallback)                                                       \
    [[nodiscard]] Type name() const;                                                                                   \
    bool set##Name(const Type &value);                                                                                 \
    void reset##Name();
    SCRIVLO_STATE(SCRIVLO_STATE_ACCESSORS)
#undef SCRIVLO_STATE_ACCESSORS

    [[nodiscard]] QString filePath() const
    {
        return m_store.fileName();
    }

    // Reads the file again, as another process may have written it.
    void reload()
    {
        m_store.sync();
    }

private:
    template<typename T>
    [[nodiscard]] T read(const QString &key, const T &fallback) const;
    bool write(const QString &key, const QVariant &value);
    void remove(const QString &key);

    mutable QSettings m_store;
};
