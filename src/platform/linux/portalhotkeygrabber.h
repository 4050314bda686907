#pragma once

#include "platform/hotkeygrabber.h"

#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QVariantMap>

// Hot keys on Wayland, through the desktop portal's GlobalShortcuts interface: the desktop owns the keys, lists
// them in its own shortcut settings (where the user may change them) and says which one fired. The grabs made
// while the event loop is busy are handed to the portal together, in one session, when it next runs: a portal
// binds a session's shortcuts once. The session token is fixed, so that a desktop which names its records after
// it (Plasma 5.27, for a program started outside an application scope) finds the user's changes again.
class PortalHotKeyGrabber : public HotKeyGrabber
{
    Q_OBJECT

public:
    enum class State {
        Idle, // nothing asked yet
        Binding, // waiting for the portal (or for the user, where the desktop asks)
        Bound, // the desktop took the shortcuts: triggers() says on which keys
        Refused, // the user or the desktop said no
        Unavailable, // no GlobalShortcuts portal answers
    };
    Q_ENUM(State)

    explicit PortalHotKeyGrabber(QObject *parent = nullptr);
    // Closes the session: the desktop stops sending its shortcuts (it keeps the user's keys for the next one).
    ~PortalHotKeyGrabber() override;

    // Queues the combination for the portal; true, since the answer comes later (state()).
    bool grab(int id, Qt::KeyboardModifiers modifiers, Qt::Key key, const QString &description) override;

    [[nodiscard]] State state() const { return m_state; }
    // The keys the desktop put each binding on, as it describes them ("Ctrl+Alt+2"); empty for one left unset.
    [[nodiscard]] QHash<int, QString> triggers() const { return m_triggers; }

    // The combination as the portal's preferred trigger ("CTRL+ALT+2", "CTRL+ALT+space").
    [[nodiscard]] static QString preferredTrigger(Qt::KeyboardModifiers modifiers, Qt::Key key);
    // The id a binding has at the portal, and back (-1 for one that is not Scrivlo's).
    [[nodiscard]] static QString shortcutId(int id);
    [[nodiscard]] static int idOf(const QString &shortcutId);

Q_SIGNALS:
    void stateChanged(PortalHotKeyGrabber::State state);

private Q_SLOTS:
    void onActivated(const QDBusMessage &message);

private:
    struct Binding
    {
        int id;
        QString trigger;
        QString description;
    };

    [[nodiscard]] QCoro::Task<> bindAll();
    // Reads a Response's "shortcuts" into triggers(); true when every binding is there.
    bool takeTriggers(const QVariantMap &results);
    void setState(State state);

    QList<Binding> m_bindings;
    QHash<int, QString> m_triggers;
    QString m_session;
    State m_state = State::Idle;
    bool m_queued = false;
};
