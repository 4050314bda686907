#pragma once

#include "desktop/qmlinstance.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class ClipboardAccess;
class TokenProvider;

// The Phone pane: the setup page's address (and its QR code), whether the account's phone shortcut has a
// key, and "Turn off", which revokes it. Nothing is stored; refresh() asks again each time the pane shows.
// A setup page on this computer's loopback address (a self-hosted server for this machine alone) is no use to a
// phone: the pane then offers the machine's network address where the server answers there too, or says how to
// make it answer there.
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
    Q_PROPERTY(QUrl setupUrl READ setupUrl NOTIFY addressChanged)
    Q_PROPERTY(QString setupAddress READ setupAddress NOTIFY addressChanged)
    Q_PROPERTY(QString qrSource READ qrSource NOTIFY addressChanged)
    Q_PROPERTY(QString androidText READ androidText NOTIFY addressChanged)
    Q_PROPERTY(QString reachNote READ reachNote NOTIFY addressChanged)
    Q_PROPERTY(QString footnote READ footnote CONSTANT)

public:
    enum class Connection { Checking, Connected, NotConnected };
    Q_ENUM(Connection)

    // This computer's addresses on its networks (not loopback), where a phone may reach it.
    using LocalAddresses = std::function<QList<QHostAddress>()>;

    PhoneSettingsController(TokenProvider &auth, ClipboardAccess &clipboard,
                            LocalAddresses localAddresses = networkAddresses, QObject *parent = nullptr);

    [[nodiscard]] Connection connection() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] bool canTurnOff() const { return m_connected.value_or(false); }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] QString copyText() const;

    // The setup page as a phone reaches it: the configured one, or, for one on loopback, the same page at the
    // network address where the server was found answering.
    [[nodiscard]] QUrl setupUrl() const;
    // The address without its scheme, as the phone's user types it.
    [[nodiscard]] QString setupAddress() const;
    // The QR image of the setup address, for an Image item (see QrImageProvider).
    [[nodiscard]] QString qrSource() const;
    [[nodiscard]] QString androidText() const;
    // Why the address is not the configured one, or what the user must do first; empty for a reachable server.
    [[nodiscard]] QString reachNote() const;
    [[nodiscard]] static QString footnote();
    [[nodiscard]] static QList<QHostAddress> networkAddresses();

    // The pane is shown: "Checking…" until the key check answers; "Copy link" reads as new; a loopback
    // server is looked for on the network addresses.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void turnOff();
    Q_INVOKABLE void copyLink();

    [[nodiscard]] QCoro::Task<> refreshNow();
    [[nodiscard]] QCoro::Task<> turnOffNow();
    [[nodiscard]] QCoro::Task<> findReachableAddress();

Q_SIGNALS:
    void stateChanged();
    void copiedChanged();
    void addressChanged();

private:
    // The configured setup page lies on this computer's loopback address.
    [[nodiscard]] static bool onLoopback();
    [[nodiscard]] QUrl reachable(QUrl url) const;

    TokenProvider &m_auth;
    ClipboardAccess &m_clipboard;
    LocalAddresses m_localAddresses;
    std::optional<QHostAddress> m_networkAddress; // where a loopback server also answers
    std::optional<bool> m_connected;
    bool m_busy = false;
    QString m_error;
    bool m_copied = false;
};
