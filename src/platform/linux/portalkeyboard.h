#pragma once

#include "platform/inputinjector.h"
#include "platform/linux/tokenstore.h"
#include "platform/modifierstate.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

// Key chords on Wayland, through the desktop portal's RemoteDesktop keyboard. The session is started on the first
// chord that is needed, not at start-up: the desktop may ask the user's consent then, once; a desktop that can
// remember it hands out a restore token, kept in Scrivlo's settings and offered the next time so that it does not
// ask again. Keys go by keysym, so the desktop maps them through the layout in use.
class PortalKeyboard : public QObject, public InputInjector, public ModifierState
{
    Q_OBJECT

public:
    enum class State {
        Idle, // not started yet (started on the first chord)
        Starting, // waiting for the portal, or for the user's consent
        Ready, // chords reach the focused application
        Refused, // the user or the desktop said no: asked again only on a later chord after a restart
        Unavailable, // no RemoteDesktop portal, or one without a keyboard
    };
    Q_ENUM(State)

    explicit PortalKeyboard(TokenStore tokens = {}, QObject *parent = nullptr);
    // Ends the portal session: the desktop stops taking keys from Scrivlo.
    ~PortalKeyboard() override;

    [[nodiscard]] QCoro::Task<bool> prepare() override;
    // Releases every modifier (Wayland does not tell which ones the user holds), then presses exactly `modifiers`
    // and `key`. Sent only while the session is ready.
    void sendChord(Qt::KeyboardModifiers modifiers, Qt::Key key) override;
    // Wayland tells no program which keys are down: none are reported, and sendChord() releases them all.
    [[nodiscard]] Qt::KeyboardModifiers held() const override { return {}; }

    [[nodiscard]] State state() const { return m_state; }
    // The user asks for typing again (in the settings): after a refusal, the next chord asks the desktop again.
    void forgetRefusal();
    // Whether chords can still work: everything but Refused and Unavailable.
    [[nodiscard]] bool usable() const { return m_state != State::Refused && m_state != State::Unavailable; }
    // Why chords do not work, for the debug command and the settings; empty while they may.
    [[nodiscard]] QString reason() const { return m_reason; }

    // The keysym a chord's key is sent as (0 for a key Scrivlo never sends).
    [[nodiscard]] static quint32 keysymOf(Qt::Key key);

Q_SIGNALS:
    void stateChanged(PortalKeyboard::State state);

private Q_SLOTS:
    void onClosed();

private:
    [[nodiscard]] QCoro::Task<> start();
    void setState(State state, const QString &reason = {});
    using Key = std::pair<quint32, bool>; // keysym, and whether it goes down

    // Queues a group of keys for sendKeys().
    void send(QList<Key> keys);
    [[nodiscard]] QCoro::Task<> sendKeys();

    TokenStore m_tokens;
    QString m_session;
    State m_state = State::Idle;
    QString m_reason;
    QList<QList<Key>> m_keys; // not yet sent
    bool m_sending = false;
};
