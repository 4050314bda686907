#include "desktop/accountsettingscontroller.h"

#include "cloud/accountmanager.h"
#include "cloud/authservice.h"
#include "core/eventlog.h"
#include "core/log.h"

AccountSettingsController::AccountSettingsController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    connect(&parts.auth, &AuthService::userChanged, this, &AccountSettingsController::canSaveChanged);
}

void AccountSettingsController::load()
{
    setNameDraft(m_parts.auth.name());
    setMessage(QString());
    setConfirmDelete(false);
}

void AccountSettingsController::setNameDraft(const QString &draft)
{
    if (draft == m_nameDraft)
        return;
    m_nameDraft = draft;
    Q_EMIT nameDraftChanged();
    Q_EMIT canSaveChanged();
}

bool AccountSettingsController::canSave() const
{
    const QString name = m_nameDraft.trimmed();
    return !m_busy && m_parts.auth.isSignedIn() && !name.isEmpty() && name != m_parts.auth.name();
}

void AccountSettingsController::setConfirmDelete(bool shown)
{
    if (shown == m_confirmDelete)
        return;
    m_confirmDelete = shown;
    Q_EMIT confirmDeleteChanged();
}

QString AccountSettingsController::deleteWarning() const
{
    return QStringLiteral("This permanently deletes %1, all your prompts, your stats and your iPhone Shortcut key. It "
                          "can't be undone.")
        .arg(m_parts.auth.email());
}

void AccountSettingsController::saveName()
{
    if (canSave())
        Log::detach(saveNameNow(), "Changing the name", lcDesktop());
}

QCoro::Task<> AccountSettingsController::saveNameNow()
{
    setBusy(true);
    try {
        co_await m_parts.auth.updateName(m_nameDraft.trimmed());
        setMessage(QStringLiteral("Name updated."));
    } catch (const std::exception &error) {
        setMessage(describeError(error));
    }
    setBusy(false);
}

void AccountSettingsController::sendPasswordReset()
{
    Log::detach(sendPasswordResetNow(), "Sending the reset mail", lcDesktop());
}

QCoro::Task<> AccountSettingsController::sendPasswordResetNow()
{
    const QString email = m_parts.auth.email();
    if (email.isEmpty())
        co_return;
    try {
        co_await m_parts.auth.sendPasswordReset(email);
        setMessage(QStringLiteral("Password reset link sent to %1.").arg(email));
    } catch (const std::exception &error) {
        setMessage(describeError(error));
    }
}

void AccountSettingsController::signOut()
{
    const auto signingOut = [](AccountManager &accounts) -> QCoro::Task<> {
        const bool removed = co_await accounts.signOut();
        // Signed out all the same; only a locked keyring keeps the token until the next sign-out or sign-in.
        if (!removed)
            qCInfo(lcDesktop) << "Signed out, but the keyring could not be cleared";
    };
    Log::detach(signingOut(m_parts.accounts), "Signing out", lcDesktop());
}

void AccountSettingsController::deleteAccount()
{
    setConfirmDelete(false);
    if (!m_busy)
        Log::detach(deleteAccountNow(), "Deleting the account", lcDesktop());
}

QCoro::Task<> AccountSettingsController::deleteAccountNow()
{
    setBusy(true);
    try {
        co_await m_parts.accounts.deleteAccount();
        m_parts.events.log(QStringLiteral("logout"), {{QStringLiteral("reason"), QStringLiteral("account_deleted")}});
    } catch (const std::exception &error) {
        setMessage(describeError(error));
    }
    setBusy(false);
}

void AccountSettingsController::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void AccountSettingsController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    Q_EMIT canSaveChanged();
}
