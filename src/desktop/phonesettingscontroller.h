#pragma once

#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class ClipboardAccess;
class TokenProvider;

// The Phone pane: the setup page's address (and its QR code), whether the account's phone shortcut has a
// key, and "Turn off", which revokes it. Nothing is stored; refresh() asks again each time the pane shows.
class PhoneSettingsController : public QObject, public QmlInstance<PhoneSettingsController>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Connection connection READ connection NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QString detailText READ detailText NOTIFY stateChanged)
    Q_PROPERTY(bool canTurnOff READ canTurnOff NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString copyText READ copyText NOTIFY copiedChanged)
    Q_PROPERTY(QUrl setupUrl READ setupUrl CONSTANT)
    Q_PROPERTY(QString setupAddress READ setupAddress CONSTANT)
    Q_PROPERTY(QString qrSource READ qrSource CONSTANT)
    Q_PROPERTY(QString androidText READ androidText CONSTANT)
    Q_PROPERTY(QString footnote READ footnote CONSTANT)

public:
    enum class Connection { Checking, Connected, NotConnected };
    Q_ENUM(Connection)

    PhoneSettingsController(TokenProvider &auth, ClipboardAccess &clipboard, QObject *parent = nullptr);

    [[nodiscard]] Connection connection() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] bool canTurnOff() const { return m_connected.value_or(false); }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] QString copyText() const;

    [[nodiscard]] static QUrl setupUrl();
    // The address without its scheme, as the phone's user types it.
    [[nodiscard]] static QString setupAddress();
    // The QR image of the setup address, for an Image item (see QrImageProvider).
    [[nodiscard]] static QString qrSource();
    [[nodiscard]] static QString androidText();
    [[nodiscard]] static QString footnote();

    // The pane is shown: "Checking…" until the key check answers; "Copy link" reads as new.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void turnOff();
    Q_INVOKABLE void copyLink();

    [[nodiscard]] QCoro::Task<> refreshNow();
    [[nodiscard]] QCoro::Task<> turnOffNow();

Q_SIGNALS:
    void stateChanged();
    void copiedChanged();

private:
    TokenProvider &m_auth;
    ClipboardAccess &m_clipboard;
    std::optional<bool> m_connected;
    bool m_busy = false;
    QString m_error;
    bool m_copied = false;
};
