#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

class AppSettings;
class AuthService;
class EventLog;
class PromptStore;
class UsageService;

// The account's comings and goings, the same for the desktop agent and the command line: signing in and
// up, the start that follows (cached prompts, then prompts and usage synced), signing out, forgetting what
// an account left in this process, and deleting the account.
class AccountManager : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        AuthService &auth;
        PromptStore &prompts;
        UsageService &usage;
        EventLog &events;
        AppSettings &settings;
    };

    explicit AccountManager(Parts parts, QObject *parent = nullptr);

    // The e-mail and the name are taken trimmed, as typed into a form. Throw AppError; then start().
    [[nodiscard]] QCoro::Task<> signIn(QString email, QString password);
    [[nodiscard]] QCoro::Task<> signUp(QString name, QString email, QString password);

    // What follows a sign-in, or a launch with a stored session: the cached prompts at once, then prompts
    // and usage synced side by side. Never throws: the prompt store keeps its error, statistics stay.
    [[nodiscard]] QCoro::Task<> start();
    // While the app runs: every ten minutes, the prompts synced again when older than five.
    void keepFresh();

    // False when the keyring could not be cleared: the sign-in may still be stored there.
    [[nodiscard]] QCoro::Task<bool> signOut();
    // What signing out leaves behind in this process, also when the account was signed out elsewhere.
    void forget();
    // Throws AppError; nothing changes unless the server deleted the account.
    [[nodiscard]] QCoro::Task<> deleteAccount();

Q_SIGNALS:
    // The account's prompts and statistics are gone from this process: views drop what came from it.
    void forgotten();

private:
    Parts m_parts;
    QTimer m_refreshTimer;
};
