#include "platform/desktopsession.h"

#include <QHash>
#include <QTest>

// Which back end a session gets, from its environment, and the words for binding `scrivlo trigger`.
class TestDesktopSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choose_data();
    void choose();
    void triggerHelp_data();
    void triggerHelp();
};

void TestDesktopSession::choose_data()
{
    QTest::addColumn<QString>("variables"); // NAME=value, separated by spaces
    QTest::addColumn<bool>("wayland");

    QTest::newRow("plain X11") << "DISPLAY=:0 XDG_SESSION_TYPE=x11" << false;
    QTest::newRow("Wayland with XWayland") << "DISPLAY=:0 WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland" << true;
    QTest::newRow("Wayland, session type unset") << "WAYLAND_DISPLAY=wayland-0" << true;
    QTest::newRow("Wayland session without a display") << "DISPLAY=:0 XDG_SESSION_TYPE=wayland" << false;
    QTest::newRow("nested compositor in X11") << "DISPLAY=:0 WAYLAND_DISPLAY=w-1 XDG_SESSION_TYPE=x11" << false;
    QTest::newRow("Qt asked for xcb") << "DISPLAY=:0 WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=xcb" << false;
    QTest::newRow("Qt asked for wayland") << "WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland-egl" << true;
    QTest::newRow("forced X11 beats Qt") << "WAYLAND_DISPLAY=w QT_QPA_PLATFORM=wayland SCRIVLO_PLATFORM=X11" << false;
    QTest::newRow("forced Wayland") << "DISPLAY=:0 SCRIVLO_PLATFORM=wayland" << true;
    QTest::newRow("nonsense forced value is ignored") << "WAYLAND_DISPLAY=w SCRIVLO_PLATFORM=mir" << true;
    QTest::newRow("nothing at all") << "" << false;
}

void TestDesktopSession::choose()
{
    QFETCH(QString, variables);
    QFETCH(bool, wayland);
    QHash<QString, QString> environment;
    for (const QString &pair : variables.split(u' ', Qt::SkipEmptyParts))
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    const auto backend
        = DesktopSession::choose([&environment](const char *name) { return environment.value(QLatin1String(name)); });
    QCOMPARE(backend, wayland ? DesktopSession::Backend::Wayland : DesktopSession::Backend::X11);
    QCOMPARE(DesktopSession::qtPlatform(backend), wayland ? QByteArray("wayland") : QByteArray("xcb"));
}

void TestDesktopSession::triggerHelp_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("where");

    QTest::newRow("KDE") << "KDE"
                         << "System Settings → Shortcuts → Custom Shortcuts";
    QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME"
                                    << "Settings → Keyboard → Keyboard Shortcuts → Custom Shortcuts";
    QTest::newRow("Xfce") << "XFCE"
                          << "Settings → Keyboard → Application Shortcuts";
    QTest::newRow("unknown") << "sway"
                             << "your desktop's keyboard settings";
    QTest::newRow("unset") << ""
                           << "your desktop's keyboard settings";
}

void TestDesktopSession::triggerHelp()
{
    QFETCH(QString, desktop);
    QFETCH(QString, where);
    QCOMPARE(DesktopSession::triggerHelp(desktop),
             "In " + where
                 + ", bind Ctrl+Alt+1 … 9 to the commands scrivlo trigger 1 … scrivlo trigger 9, and Ctrl+Alt+Space "
                   "to scrivlo trigger sidebar.");
}

QTEST_GUILESS_MAIN(TestDesktopSession)
#include "tst_desktopsession.moc"
