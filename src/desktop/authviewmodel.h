#pragma once

#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class AuthService;
class EventLog;

// The sign-in view of a signed-out sidebar: create an account, sign in, or ask for a password-reset mail.
// Input is checked here before anything is sent; one error or one information line is shown at a time.
class AuthViewModel : public QObject, public QmlInstance<AuthViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY linesChanged)
    Q_PROPERTY(QString info READ info NOTIFY linesChanged)
    // The words that depend on the mode.
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY modeChanged)
    Q_PROPERTY(QString footerQuestion READ footerQuestion NOTIFY modeChanged)
    Q_PROPERTY(QString footerAction READ footerAction NOTIFY modeChanged)
    // The fixed words.
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString nameLabel MEMBER nameLabel CONSTANT)
    Q_PROPERTY(QString emailLabel MEMBER emailLabel CONSTANT)
    Q_PROPERTY(QString passwordLabel MEMBER passwordLabel CONSTANT)
    Q_PROPERTY(QString forgotLabel MEMBER forgotLabel CONSTANT)

public:
    enum class Mode { SignIn, SignUp };
    Q_ENUM(Mode)

    struct Parts
    {
        AuthService &auth;
        EventLog &events;
        std::function<QCoro::Task<>()> didSignIn; // the signed-in start of the app
    };

    explicit AuthViewModel(Parts parts, QObject *parent = nullptr);

    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString info() const { return m_info; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString submitLabel() const;
    [[nodiscard]] QString footerQuestion() const;
    [[nodiscard]] QString footerAction() const;

    // The main button and Return in the password field; does nothing while a request runs.
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<> submitted();
    // "Forgot password?" (sign-in mode).
    Q_INVOKABLE void forgotPassword();
    [[nodiscard]] QCoro::Task<> resetRequested();
    // The footer button: the other form, both lines cleared, the fields kept.
    Q_INVOKABLE void switchMode();

    const QString subtitle = QStringLiteral("Reusable AI prompts for any text on your computer.");
    const QString nameLabel = QStringLiteral("Name");
    const QString emailLabel = QStringLiteral("Email");
    const QString passwordLabel = QStringLiteral("Password");
    const QString forgotLabel = QStringLiteral("Forgot password?");

Q_SIGNALS:
    void modeChanged();
    void nameChanged();
    void emailChanged();
    void passwordChanged();
    void busyChanged();
    void linesChanged();

private:
    void setBusy(bool busy);
    void setLines(const QString &error, const QString &info);

    Parts m_parts;
    Mode m_mode = Mode::SignUp;
    QString m_name;
    QString m_email;
    QString m_password;
    bool m_busy = false;
    QString m_error;
    QString m_info;
};
