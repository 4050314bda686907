#pragma once

#include "core/provider.h"
#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

class AIService;
class AppSettings;
class EventLog;
class SecretStore;
class UsageService;

// The AI Model pane: where AI comes from, the key (written to the secret store and never read back: the pane
// only learns whether one is there), the model id with its suggestions, and the connection test. The drafts
// and the test result live only while the pane is shown: loadDrafts() starts them afresh.
class AiSettingsController : public QObject, public QmlInstance<AiSettingsController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool hosted READ hosted NOTIFY providerChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY providerChanged)
    Q_PROPERTY(QString runsLeftText READ runsLeftText NOTIFY usageChanged)
    Q_PROPERTY(int usedToday READ usedTodayForView NOTIFY usageChanged)
    Q_PROPERTY(int allowance READ allowanceForView CONSTANT)
    Q_PROPERTY(QString keyDraft READ keyDraft WRITE setKeyDraft NOTIFY keyDraftChanged)
    Q_PROPERTY(bool canSaveKey READ canSaveKey NOTIFY keyDraftChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY hasKeyChanged)
    Q_PROPERTY(QString keyPlaceholder READ keyPlaceholder NOTIFY hasKeyChanged)
    Q_PROPERTY(QString keyPageText READ keyPageText NOTIFY providerChanged)
    Q_PROPERTY(QUrl keyPageUrl READ keyPageUrl NOTIFY providerChanged)
    Q_PROPERTY(bool showsBaseUrl READ showsBaseUrl NOTIFY providerChanged)
    Q_PROPERTY(QString baseUrlPlaceholder READ baseUrlPlaceholder CONSTANT)
    Q_PROPERTY(QString baseUrlHint READ baseUrlHint CONSTANT)
    Q_PROPERTY(QString modelDraft READ modelDraft WRITE setModelDraft NOTIFY modelDraftChanged)
    Q_PROPERTY(QString modelPlaceholder READ modelPlaceholder NOTIFY providerChanged)
    Q_PROPERTY(QStringList suggestedModels READ suggestedModels NOTIFY providerChanged)
    Q_PROPERTY(TestState testState READ testState NOTIFY testChanged)
    Q_PROPERTY(QString testMessage READ testMessage NOTIFY testChanged)
    Q_PROPERTY(bool canTest READ canTest NOTIFY testChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum class TestState { Idle, Running, Ok, Failed };
    Q_ENUM(TestState)

    struct Parts
    {
        AppSettings &settings;
        SecretStore &secrets;
        AIService &ai;
        UsageService &usage;
        EventLog &events;
    };

    explicit AiSettingsController(Parts parts, QObject *parent = nullptr);

    // The pane is shown (and after every provider change): empty key draft, the provider's model, no test.
    Q_INVOKABLE void loadDrafts();

    [[nodiscard]] QString provider() const;
    // The user's choice in the picker: stored, drafts reloaded, and "provider_changed" reported.
    void setProvider(const QString &rawValue);
    [[nodiscard]] bool hosted() const;
    [[nodiscard]] QString footer() const;

    [[nodiscard]] QString runsLeftText() const;
    [[nodiscard]] qint64 usedToday() const;
    [[nodiscard]] static qint64 allowance();
    // For the progress bar, which takes no 64-bit numbers; capped at the allowance it shows.
    [[nodiscard]] int usedTodayForView() const { return int(std::min(usedToday(), allowance())); }
    [[nodiscard]] static int allowanceForView() { return int(allowance()); }

    [[nodiscard]] QString keyDraft() const { return m_keyDraft; }
    void setKeyDraft(const QString &draft);
    [[nodiscard]] bool canSaveKey() const;
    [[nodiscard]] bool hasKey() const { return m_hasKey; }
    [[nodiscard]] QString keyPlaceholder() const;
    [[nodiscard]] QString keyPageText() const;
    [[nodiscard]] QUrl keyPageUrl() const;
    // Stores the draft under the selected provider; the draft is emptied at once.
    Q_INVOKABLE void saveKey();
    Q_INVOKABLE void removeKey();

    [[nodiscard]] bool showsBaseUrl() const;
    [[nodiscard]] static QString baseUrlPlaceholder();
    // A server on this computer is an OpenAI-compatible provider too.
    [[nodiscard]] static QString baseUrlHint();
    [[nodiscard]] QString modelDraft() const { return m_modelDraft; }
    // Every change is stored (trimmed) as the provider's model.
    void setModelDraft(const QString &draft);
    [[nodiscard]] QString modelPlaceholder() const;
    [[nodiscard]] QStringList suggestedModels() const;

    [[nodiscard]] TestState testState() const { return m_testState; }
    [[nodiscard]] QString testMessage() const { return m_testMessage; }
    [[nodiscard]] bool canTest() const;
    Q_INVOKABLE void testConnection();

    [[nodiscard]] QString error() const { return m_error; }

    // Completes when the pane's background work (key check, key write, test) is done; for tests.
    [[nodiscard]] QCoro::Task<> settled();

    // The page where the user gets a key for `provider`, or an empty URL.
    [[nodiscard]] static QUrl keyPageUrl(Provider provider);

Q_SIGNALS:
    void providerChanged();
    void usageChanged();
    void keyDraftChanged();
    void hasKeyChanged();
    void modelDraftChanged();
    void testChanged();
    void errorChanged();
    void idle();

private:
    [[nodiscard]] Provider current() const;
    void setTest(TestState state, const QString &message = {});
    void setError(const QString &error);
    void start(QCoro::Task<> task, const char *what);
    [[nodiscard]] QCoro::Task<> readHasKey();
    [[nodiscard]] QCoro::Task<> writeKey(std::optional<QString> key, Provider provider);
    [[nodiscard]] QCoro::Task<> runTest(Provider provider, quint64 run);

    Parts m_parts;
    QString m_keyDraft;
    QString m_modelDraft;
    bool m_hasKey = false;
    TestState m_testState = TestState::Idle;
    QString m_testMessage;
    QString m_error;
    quint64 m_testRun = 0;
    quint64 m_keyRead = 0; // the latest key check; older answers are dropped
    int m_pending = 0;
};
