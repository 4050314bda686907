#pragma once

#include "core/eventlog.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class AppSettings;
class AppState;
class AuthService;

// Anonymous usage events for the hosted service: one small request per event, sent in the background and
// never retried. Only the known parameter names are sent, so no user text can ride along by mistake.
class Analytics : public QObject, public EventLog
{
    Q_OBJECT

public:
    Analytics(AppSettings &settings, AppState &state, AuthService &auth, QObject *parent = nullptr);

    [[nodiscard]] const QString &clientId() const { return m_clientId; }
    [[nodiscard]] const QString &sessionId() const { return m_sessionId; }

    // Returns at once; does nothing while analytics are switched off.
    Q_INVOKABLE void log(const QString &name, const QVariantMap &params = {}) override;

    // The request body of an event, as it would be sent now.
    [[nodiscard]] QJsonObject body(const QString &name, const QVariantMap &params) const;

    // The distribution's version, at most major.minor ("24.04", "12").
    [[nodiscard]] static QString osVersion();

private:
    AppSettings &m_settings;
    AuthService &m_auth;
    QString m_clientId;
    QString m_sessionId;
};
