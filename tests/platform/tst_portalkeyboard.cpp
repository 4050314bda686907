#include "platform/linux/portalkeyboard.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTest>
#include <QTimer>

// The portal's RemoteDesktop interface as a desktop answers it, on a bus of the test's own: it records what it was
// asked and answers Start as the test scripts it (the user's consent, a refusal, a restore token).
class FakeRemoteDesktop : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint version READ version)

public:
    explicit FakeRemoteDesktop(QDBusConnection bus)
        : m_bus(bus)
    { }

    [[nodiscard]] uint version() const { return portalVersion; }

    uint portalVersion = 2;
    uint startResponse = 0; // 0 allowed, 1 refused by the user
    QVariantMap startResults;
    QList<QVariantMap> selectOptions;
    QList<std::pair<int, uint>> keys;
    int sessions = 0;

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        ++sessions;
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/test/")
            + options.value(QStringLiteral("session_handle_token")).toString();
        return respond(message, options, 0, {{QStringLiteral("session_handle"), session}});
    }
    QDBusObjectPath SelectDevices(const QDBusObjectPath &, const QVariantMap &options, const QDBusMessage &message)
    {
        selectOptions.append(options);
        return respond(message, options, 0, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath &, const QString &, const QVariantMap &options,
                          const QDBusMessage &message)
    {
        return respond(message, options, startResponse, startResults);
    }
    void NotifyKeyboardKeysym(const QDBusObjectPath &, const QVariantMap &, int keysym, uint state)
    {
        keys.append({keysym, state});
    }

private:
    // The request's Response, sent after the call's answer, on the path the caller expects.
    QDBusObjectPath respond(const QDBusMessage &message, const QVariantMap &options, uint response,
                            const QVariantMap &results)
    {
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/'
            + options.value(QStringLiteral("handle_token")).toString();
        QTimer::singleShot(0, this, [this, path, response, results] {
            QDBusMessage signal
                = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), "Response");
            signal << response << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
};

class TestPortalKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void consent_data();
    void consent();
    void refusedKeepsChordsBack();
    void noPortal();

private:
    std::unique_ptr<FakeRemoteDesktop> m_portal;
    std::optional<QDBusConnection> m_portalBus;
};

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
constexpr int kControlL = 0xffe3;

} // namespace

void TestPortalKeyboard::init()
{
    m_portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    QVERIFY(m_portalBus->isConnected());
    m_portal = std::make_unique<FakeRemoteDesktop>(*m_portalBus);
    QVERIFY(m_portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_portal.get(),
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(m_portalBus->registerService(kPortal));
}

void TestPortalKeyboard::cleanup()
{
    m_portalBus->unregisterService(kPortal);
    m_portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    m_portal.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

void TestPortalKeyboard::consent_data()
{
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("stored"); // the restore token kept from an earlier run
    QTest::addColumn<QString>("handedOut"); // the one the desktop gives now
    QTest::addColumn<QVariantMap>("expectedSelect");
    QTest::addColumn<QString>("expectedStored");
    const QVariantMap keyboardOnly{{QStringLiteral("types"), 1u}};
    QVariantMap remembered = keyboardOnly;
    remembered.insert(QStringLiteral("persist_mode"), 2u);
    QVariantMap restored = remembered;
    restored.insert(QStringLiteral("restore_token"), QStringLiteral("token-0"));
    QTest::newRow("first time: remembered until revoked") << 2u << ""
                                                          << "token-1" << remembered << "token-1";
    QTest::newRow("asked before: the token is offered back") << 2u << "token-0"
                                                             << "token-1" << restored << "token-1";
    QTest::newRow("a desktop that keeps nothing") << 2u << "token-0"
                                                  << "" << restored << "token-0";
    QTest::newRow("version 1 (Plasma 5.27): no persistence asked") << 1u << "token-0"
                                                                   << "" << keyboardOnly << "token-0";
}

void TestPortalKeyboard::consent()
{
    QFETCH(uint, version);
    QFETCH(QString, stored);
    QFETCH(QString, handedOut);
    QFETCH(QVariantMap, expectedSelect);
    QFETCH(QString, expectedStored);
    m_portal->portalVersion = version;
    m_portal->startResults = {{QStringLiteral("devices"), 1u}};
    if (!handedOut.isEmpty())
        m_portal->startResults.insert(QStringLiteral("restore_token"), handedOut);
    QString kept = stored;
    PortalKeyboard keyboard(TokenStore{[&kept] { return kept; }, [&kept](const QString &token) { kept = token; }});
    QCOMPARE(keyboard.state(), PortalKeyboard::State::Idle);
    QVERIFY(keyboard.usable());

    // Nothing is asked before the first chord is due; then once, however many chords follow.
    QCOMPARE(m_portal->sessions, 0);
    QVERIFY(QCoro::waitFor(keyboard.prepare()));
    QVERIFY(QCoro::waitFor(keyboard.prepare()));
    QCOMPARE(m_portal->sessions, 1);
    QCOMPARE(keyboard.state(), PortalKeyboard::State::Ready);
    QCOMPARE(m_portal->selectOptions.size(), 1);
    QVariantMap select = m_portal->selectOptions.first();
    select.remove(QStringLiteral("handle_token"));
    QCOMPARE(select, expectedSelect);
    QCOMPARE(kept, expectedStored);

    // Every modifier released first (in any order), then exactly Ctrl+C, each key after the one before it.
    keyboard.sendChord(Qt::ControlModifier, Qt::Key_C);
    QTRY_COMPARE(m_portal->keys.size(), 13);
    for (qsizetype i = 0; i < 9; ++i)
        QCOMPARE(m_portal->keys[i].second, 0u);
    QCOMPARE(m_portal->keys.mid(9), (QList<std::pair<int, uint>>{{kControlL, 1}, {'c', 1}, {'c', 0}, {kControlL, 0}}));
}

void TestPortalKeyboard::refusedKeepsChordsBack()
{
    m_portal->startResponse = 1;
    QString kept;
    PortalKeyboard keyboard(TokenStore{[&kept] { return kept; }, [&kept](const QString &token) { kept = token; }});
    QVERIFY(!QCoro::waitFor(keyboard.prepare()));
    QCOMPARE(keyboard.state(), PortalKeyboard::State::Refused);
    QVERIFY(!keyboard.usable());
    QCOMPARE(keyboard.reason(), QStringLiteral("typing into other apps was not allowed"));
    // Not asked again on the next chord, and nothing is typed.
    QVERIFY(!QCoro::waitFor(keyboard.prepare()));
    QCOMPARE(m_portal->sessions, 1);
    keyboard.sendChord(Qt::ControlModifier, Qt::Key_V);
    QTest::qWait(100);
    QVERIFY(m_portal->keys.isEmpty());
    QVERIFY(kept.isEmpty());
}

void TestPortalKeyboard::noPortal()
{
    m_portalBus->unregisterService(kPortal);
    PortalKeyboard keyboard;
    QVERIFY(!QCoro::waitFor(keyboard.prepare()));
    QCOMPARE(keyboard.state(), PortalKeyboard::State::Unavailable);
    QCOMPARE(keyboard.reason(), QStringLiteral("the desktop offers no RemoteDesktop portal"));
}

// On a session bus of its own, so that no desktop portal answers in the fake's place.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus.waitForReadyRead(10000)) {
        qCritical("dbus-daemon did not start");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    TestPortalKeyboard test;
    const int status = QTest::qExec(&test, argc, argv);
    bus.terminate();
    bus.waitForFinished();
    return status;
}

#include "tst_portalkeyboard.moc"
