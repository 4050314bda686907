#pragma once

#include "core/provider.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QSettings>
#include <QStringList>

#include <memory>

class FileChangeWatcher;
class SecretStore;

// Every user preference, declared once: C++ type, getter (also the property's name), the rest of the
// setter's name, the key in the settings file, and the default. Getters, setters, resetters, the reading
// of the file at start-up and after a change, and the command line's text view all come from this table.
// Moc does not expand macros, so the Q_PROPERTY lines and change signals below are written out by hand;
// each setter names its signal, so a missing one does not compile.
#define SCRIVLO_PREFERENCES(X)                                                                                         \
    X(Provider, provider, Provider, "provider", Provider::Scrivlo)                                                     \
    X(bool, autoReplace, AutoReplace, "autoReplace", true)                                                             \
    X(bool, restoreClipboard, RestoreClipboard, "restoreClipboard", true)                                              \
    X(bool, analyticsEnabled, AnalyticsEnabled, "analyticsEnabled", true)                                              \
    X(QString, customBaseUrl, CustomBaseUrl, "customBaseURL", Config::routerUrl().toString())                          \
    X(bool, showEdgeTab, ShowEdgeTab, "showEdgeTab", true)                                                             \
    X(bool, showTrayIcon, ShowTrayIcon, "showMenuBarIcon", true)                                                       \
    X(bool, showInTaskbar, ShowInTaskbar, "showInDock", false)                                                         \
    X(double, edgeTabOpacity, EdgeTabOpacity, "edgeTabOpacity", 0.35)                                                  \
    X(bool, welcomeSeen, WelcomeSeen, "welcomeSeen", false)                                                            \
    X(bool, showSelectionButton, ShowSelectionButton, "showSelectionButton", true)                                     \
    X(bool, tourDone, TourDone, "tourDone", false)                                                                     \
    X(bool, automaticallyChecksForUpdates, AutomaticallyChecksForUpdates, "automaticallyChecksForUpdates", true)       \
    X(QStringList, terminalClasses, TerminalClasses, "terminalClasses", QStringList())                                 \
    X(QString, segmentationModel, SegmentationModel, "segmentationModel", QString())

// The user's preferences. Every change is written through to the settings file at once and announced, so
// views bind to the properties directly; a change another process writes to the file (the command line)
// is read at once and announced the same way. API keys are only routed to the secret store, never kept here.
// edgeTabOpacity is kept as set while running, but clamped to what stays visible when read from the file.
class AppSettings : public QObject
{
    Q_OBJECT
    // One line per row of SCRIVLO_PREFERENCES.
    Q_PROPERTY(QString provider READ providerId WRITE setProviderId NOTIFY providerChanged)
    Q_PROPERTY(bool autoReplace READ autoReplace WRITE setAutoReplace NOTIFY autoReplaceChanged)
    Q_PROPERTY(bool restoreClipboard READ restoreClipboard WRITE setRestoreClipboard NOTIFY restoreClipboardChanged)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled WRITE setAnalyticsEnabled NOTIFY analyticsEnabledChanged)
    Q_PROPERTY(QString customBaseUrl READ customBaseUrl WRITE setCustomBaseUrl NOTIFY customBaseUrlChanged)
    Q_PROPERTY(bool showEdgeTab READ showEdgeTab WRITE setShowEdgeTab NOTIFY showEdgeTabChanged)
    Q_PROPERTY(bool showTrayIcon READ showTrayIcon WRITE setShowTrayIcon NOTIFY showTrayIconChanged)
    Q_PROPERTY(bool showInTaskbar READ showInTaskbar WRITE setShowInTaskbar NOTIFY showInTaskbarChanged)
    Q_PROPERTY(double edgeTabOpacity READ edgeTabOpacity WRITE setEdgeTabOpacity NOTIFY edgeTabOpacityChanged)
    Q_PROPERTY(bool welcomeSeen READ welcomeSeen WRITE setWelcomeSeen NOTIFY welcomeSeenChanged)
    Q_PROPERTY(bool showSelectionButton READ showSelectionButton WRITE setShowSelectionButton NOTIFY
                   showSelectionButtonChanged)
    Q_PROPERTY(bool tourDone READ tourDone WRITE setTourDone NOTIFY tourDoneChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(QStringList terminalClasses READ terminalClasses WRITE setTerminalClasses NOTIFY terminalClassesChanged)
    Q_PROPERTY(
        QString segmentationModel READ segmentationModel WRITE setSegmentationModel NOTIFY segmentationModelChanged)
    Q_PROPERTY(qint64 keyVersion READ keyVersion NOTIFY keyVersionChanged)

public:
    // `filePath` empty means Scrivlo's own settings file under $XDG_CONFIG_HOME/Scrivlo/.
    explicit AppSettings(SecretStore &secrets, const QString &filePath = {}, QObject *parent = nullptr);
    ~AppSettings() override;

    [[nodiscard]] static QString defaultFilePath();

    // For each preference: `name()`, `setName(value)` (announces a change), and `resetName()`, which
    // removes it from the file so that it reads as its default again.
#define SCRIVLO_PREFERENCE_ACCESSORS(Type, name, Name, key, fallback)                                                  \
    [[nodiscard]] Type name() const                                                                                    \
    {                                                                                                                  \
        return m_values.name;                                                                                          \
    }                                                                                                                  \
    void set##Name(const Type &value);                                                                                 \
    void reset##Name();
    SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_ACCESSORS)
#undef SCRIVLO_PREFERENCE_ACCESSORS

    // The provider as its raw value, for views; an unknown raw value is ignored.
    [[nodiscard]] QString providerId() const
    {
        return Providers::rawValue(m_values.provider);
    }
    void setProviderId(const QString &raw);

    [[nodiscard]] qint64 keyVersion() const
    {
        return m_keyVersion;
    }

    // The stored model id when it is not empty, otherwise the provider's default.
    [[nodiscard]] QString model(Provider provider) const;
    // Trims the id; an empty result makes model() fall back to the default again.
    void setModel(const QString &model, Provider provider);

    // Trims the key, removes the stored one, stores the new one when it is not empty, and bumps keyVersion.
    // Throws AppError when the secret store cannot be reached, so that no key is lost silently.
    [[nodiscard]] QCoro::Task<> setApiKey(std::optional<QString> key, Provider provider);

    // Reads the file again and announces each value that changed. Called by itself when the file changes.
    void reload();

    // What went wrong with the settings file, for the user, or empty: a file that could not be read was put
    // aside at start-up (setAsideNotice), or the last change could not be written (writeError, announced by
    // writeFailed). A change that was not written stays in effect until Scrivlo quits.
    [[nodiscard]] QString setAsideNotice() const
    {
        return m_setAsideNotice;
    }
    [[nodiscard]] QString writeError() const
    {
        return m_writeError;
    }
    [[nodiscard]] static QString cannotSaveText(const QString &path);
    // After a removal: the file goes when no key is left in it, as an empty settings file is taken for one
    // a crash or a full disk damaged.
    static void removeIfEmpty(QSettings &store);
    // Larger than any settings file Scrivlo writes: a file past it is not read but put aside.
    static constexpr qint64 maxFileSize = 1024 * 1024;

    // The preferences as text, for the command line: their keys in the file, in table order, booleans as
    // true/false, lists joined by ", ". setText answers false for an unknown key or a value of the wrong
    // type, changing nothing.
    [[nodiscard]] static const QStringList &fieldKeys();
    [[nodiscard]] std::optional<QString> text(const QString &key) const;
    [[nodiscard]] bool setText(const QString &key, const QString &text);

Q_SIGNALS:
    void providerChanged();
    void autoReplaceChanged();
    void restoreClipboardChanged();
    void analyticsEnabledChanged();
    void customBaseUrlChanged();
    void showEdgeTabChanged();
    void showTrayIconChanged();
    void showInTaskbarChanged();
    void edgeTabOpacityChanged();
    void welcomeSeenChanged();
    void showSelectionButtonChanged();
    void tourDoneChanged();
    void automaticallyChecksForUpdatesChanged();
    void terminalClassesChanged();
    void segmentationModelChanged();
    void keyVersionChanged();
    void modelChanged(Provider provider);
    void writeFailed(const QString &text);

private:
    struct Values
    {
#define SCRIVLO_PREFERENCE_MEMBER(Type, name, Name, key, fallback) Type name{};
        SCRIVLO_PREFERENCES(SCRIVLO_PREFERENCE_MEMBER)
#undef SCRIVLO_PREFERENCE_MEMBER
    };

    [[nodiscard]] static Values defaults();
    [[nodiscard]] Values readStored() const;
    [[nodiscard]] QMap<Provider, QString> readModels() const;
    template<typename T>
    void store(T Values::*field, const T &value, const QString &key, void (AppSettings::*changed)());
    template<typename T>
    void reset(T Values::*field, const QString &key, void (AppSettings::*changed)());
    void write(const QString &key, const QVariant &value);
    // After a write: a store that could not save it is reported.
    void checkWritten();
    // A settings file that cannot be read (too large, not text, not INI) is renamed aside, so that it
    // neither slows every start nor is kept and grown; the notice for the user, or empty.
    [[nodiscard]] static QString setAsideIfUnreadable(const QString &path);

    SecretStore &m_secrets;
    QString m_path;
    QString m_setAsideNotice;
    QString m_writeError;
    mutable QSettings m_store;
    Values m_values; // as the app sees them
    Values m_stored; // as last read from or written to the file, before clamping
    QMap<Provider, QString> m_models; // as stored, to tell which changed
    qint64 m_keyVersion = 0;
    std::unique_ptr<FileChangeWatcher> m_watcher;
};
