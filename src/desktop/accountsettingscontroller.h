#pragma once

#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class AccountManager;
class AuthService;
class EventLog;

// The Account pane: the display name, the password-reset mail, signing out, and deleting the account after
// a confirmation. Who is signed in comes from AuthService; the result of the last action is `message`.
class AccountSettingsController : public QObject, public QmlInstance<AccountSettingsController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString nameDraft READ nameDraft WRITE setNameDraft NOTIFY nameDraftChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool confirmDelete READ confirmDelete WRITE setConfirmDelete NOTIFY confirmDeleteChanged)
    Q_PROPERTY(QString deleteWarning READ deleteWarning NOTIFY canSaveChanged)

public:
    struct Parts
    {
        AuthService &auth;
        AccountManager &accounts;
        EventLog &events;
    };

    explicit AccountSettingsController(Parts parts, QObject *parent = nullptr);

    // The pane is shown: the Name field holds the current name, no message, no confirmation.
    Q_INVOKABLE void load();

    [[nodiscard]] QString nameDraft() const { return m_nameDraft; }
    void setNameDraft(const QString &draft);
    // Not while busy, nor for a blank name or the current one (surrounding spaces aside).
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool shown);
    [[nodiscard]] QString deleteWarning() const;

    Q_INVOKABLE void saveName();
    Q_INVOKABLE void sendPasswordReset();
    Q_INVOKABLE void signOut();
    // The confirmation's "Delete account".
    Q_INVOKABLE void deleteAccount();

    [[nodiscard]] QCoro::Task<> saveNameNow();
    [[nodiscard]] QCoro::Task<> sendPasswordResetNow();
    [[nodiscard]] QCoro::Task<> deleteAccountNow();

Q_SIGNALS:
    void nameDraftChanged();
    void canSaveChanged();
    void messageChanged();
    void busyChanged();
    void confirmDeleteChanged();

private:
    void setMessage(const QString &message);
    void setBusy(bool busy);

    Parts m_parts;
    QString m_nameDraft;
    QString m_message;
    bool m_busy = false;
    bool m_confirmDelete = false;
};
