#pragma once

#include "core/provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSettings>

class SecretStore;

// The user's preferences. Every change is written through to the settings file at once and announced, so
// views bind to the properties directly; API keys are only routed to the secret store, never kept here.
class AppSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString provider READ providerId WRITE setProviderId NOTIFY providerChanged)
    Q_PROPERTY(bool autoReplace READ autoReplace WRITE setAutoReplace NOTIFY autoReplaceChanged)
    Q_PROPERTY(bool restoreClipboard READ restoreClipboard WRITE setRestoreClipboard NOTIFY restoreClipboardChanged)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled WRITE setAnalyticsEnabled NOTIFY analyticsEnabledChanged)
    Q_PROPERTY(QString customBaseURL READ customBaseURL WRITE setCustomBaseURL NOTIFY customBaseURLChanged)
    Q_PROPERTY(bool showEdgeTab READ showEdgeTab WRITE setShowEdgeTab NOTIFY showEdgeTabChanged)
    Q_PROPERTY(bool showMenuBarIcon READ showMenuBarIcon WRITE setShowMenuBarIcon NOTIFY showMenuBarIconChanged)
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY showInDockChanged)
    Q_PROPERTY(double edgeTabOpacity READ edgeTabOpacity WRITE setEdgeTabOpacity NOTIFY edgeTabOpacityChanged)
    Q_PROPERTY(bool welcomeSeen READ welcomeSeen WRITE setWelcomeSeen NOTIFY welcomeSeenChanged)
    Q_PROPERTY(bool showSelectionButton READ showSelectionButton WRITE setShowSelectionButton NOTIFY
                   showSelectionButtonChanged)
    Q_PROPERTY(bool tourDone READ tourDone WRITE setTourDone NOTIFY tourDoneChanged)
    Q_PROPERTY(qint64 keyVersion READ keyVersion NOTIFY keyVersionChanged)

public:
    // `filePath` empty means Scrivlo's own settings file under $XDG_CONFIG_HOME/Scrivlo/.
    explicit AppSettings(SecretStore &secrets, const QString &filePath = {}, QObject *parent = nullptr);
    ~AppSettings() override;

    [[nodiscard]] static QString defaultFilePath();

    [[nodiscard]] Provider provider() const { return m_provider; }
    void setProvider(Provider provider);
    [[nodiscard]] QString providerId() const { return Providers::rawValue(m_provider); }
    void setProviderId(const QString &raw); // an unknown raw value is ignored

    [[nodiscard]] bool autoReplace() const { return m_autoReplace; }
    void setAutoReplace(bool on);
    [[nodiscard]] bool restoreClipboard() const { return m_restoreClipboard; }
    void setRestoreClipboard(bool on);
    [[nodiscard]] bool analyticsEnabled() const { return m_analyticsEnabled; }
    void setAnalyticsEnabled(bool on);
    [[nodiscard]] QString customBaseURL() const { return m_customBaseURL; }
    void setCustomBaseURL(const QString &url);
    [[nodiscard]] bool showEdgeTab() const { return m_showEdgeTab; }
    void setShowEdgeTab(bool on);
    [[nodiscard]] bool showMenuBarIcon() const { return m_showMenuBarIcon; }
    void setShowMenuBarIcon(bool on);
    [[nodiscard]] bool showInDock() const { return m_showInDock; }
    void setShowInDock(bool on);
    [[nodiscard]] double edgeTabOpacity() const { return m_edgeTabOpacity; }
    void setEdgeTabOpacity(double opacity); // stored as given; clamped only when read at start-up
    [[nodiscard]] bool welcomeSeen() const { return m_welcomeSeen; }
    void setWelcomeSeen(bool seen);
    [[nodiscard]] bool showSelectionButton() const { return m_showSelectionButton; }
    void setShowSelectionButton(bool on);
    [[nodiscard]] bool tourDone() const { return m_tourDone; }
    void setTourDone(bool done);
    [[nodiscard]] qint64 keyVersion() const { return m_keyVersion; }

    // The stored model id when it is not empty, otherwise the provider's default.
    [[nodiscard]] QString model(Provider provider) const;
    // Trims the id; an empty result makes model() fall back to the default again.
    void setModel(const QString &model, Provider provider);

    // Trims the key, removes the stored one, stores the new one when it is not empty, and bumps keyVersion.
    // Throws AppError when the secret store cannot be reached, so that no key is lost silently.
    [[nodiscard]] QCoro::Task<> setAPIKey(std::optional<QString> key, Provider provider);

    [[nodiscard]] double edgeTabPosition() const; // written by the edge tab when dragged
    void setEdgeTabPosition(double position);

    // Plain access to a few keys that belong to other parts of the app (first launch, tips, analytics id).
    [[nodiscard]] QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Reads the plain keys again from the file, as another process may have written it.
    void reload() { m_store.sync(); }

    // The persisted fields as text, for the command line: keys in declaration order, booleans as
    // true/false. setText answers false for an unknown key or a value of the wrong type, changing nothing.
    [[nodiscard]] static const QStringList &fieldKeys();
    [[nodiscard]] std::optional<QString> text(const QString &key) const;
    [[nodiscard]] bool setText(const QString &key, const QString &text);

Q_SIGNALS:
    void providerChanged();
    void autoReplaceChanged();
    void restoreClipboardChanged();
    void analyticsEnabledChanged();
    void customBaseURLChanged();
    void showEdgeTabChanged();
    void showMenuBarIconChanged();
    void showInDockChanged();
    void edgeTabOpacityChanged();
    void welcomeSeenChanged();
    void showSelectionButtonChanged();
    void tourDoneChanged();
    void keyVersionChanged();
    void modelChanged(Provider provider);
    void edgeTabPositionChanged();

private:
    template<typename T>
    void update(T &member, const T &value, const QString &key, void (AppSettings::*changed)());
    [[nodiscard]] bool readBool(const QString &key) const;
    void write(const QString &key, const QVariant &value);

    SecretStore &m_secrets;
    mutable QSettings m_store;
    Provider m_provider = Provider::Scrivlo;
    bool m_autoReplace = true;
    bool m_restoreClipboard = true;
    bool m_analyticsEnabled = true;
    QString m_customBaseURL;
    bool m_showEdgeTab = true;
    bool m_showMenuBarIcon = true;
    bool m_showInDock = false;
    double m_edgeTabOpacity = 0.35;
    bool m_welcomeSeen = false;
    bool m_showSelectionButton = true;
    bool m_tourDone = false;
    qint64 m_keyVersion = 0;
};
