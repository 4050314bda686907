#include "platform/linux/kwinscripting.h"

#include <QJSEngine>
#include <QTest>

// The script that asks KWin to activate the user's window, run in Qt's JavaScript engine (KWin's own) against a
// stand-in workspace: it picks the window the user was in, and a window title, which another program chooses,
// never becomes code.
class TestKWinScripting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activationPicksTheUsersWindow_data();
    void activationPicksTheUsersWindow();
};

void TestKWinScripting::activationPicksTheUsersWindow_data()
{
    QTest::addColumn<bool>("plasma6");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("activated"); // the caption of the window made active, empty for none

    // Windows, oldest (Plasma 5) or lowest (Plasma 6) first: 42's "notes.txt" and "draft.md", 42's minimised
    // "old.txt", 7's window titled like an attack, and 42's tool window.
    for (const bool plasma6 : {false, true}) {
        const QByteArray on = plasma6 ? " (Plasma 6)" : " (Plasma 5)";
        QTest::newRow("the titled window, though not the newest" + on) << plasma6 << "notes.txt"
                                                                       << "notes.txt";
        QTest::newRow("a title that grew a suffix" + on) << plasma6 << "draft"
                                                         << "draft.md";
        QTest::newRow("no title: the newest or topmost" + on) << plasma6 << ""
                                                              << "draft.md";
        QTest::newRow("a title gone: the newest or topmost" + on) << plasma6 << "closed.txt"
                                                                  << "draft.md";
        QTest::newRow("quotes and a closing brace" + on) << plasma6 << "\"; workspace.hacked = true; \""
                                                         << "draft.md";
        QTest::newRow("a backslash, a newline, line separators" + on)
            << plasma6 << QStringLiteral("a\\\n\u2028\u2029b') + (workspace.hacked = true") << "draft.md";
    }
}

void TestKWinScripting::activationPicksTheUsersWindow()
{
    QFETCH(bool, plasma6);
    QFETCH(QString, title);
    QFETCH(QString, activated);

    QJSEngine engine;
    const QJSValue setUp = engine.evaluate(QStringLiteral(R"(
        function window(pid, caption, normal, minimized) {
            return {pid: pid, caption: caption, normalWindow: normal, minimized: minimized};
        }
        var windows = [window(42, "notes.txt", true, false), window(42, "draft.md — Editor", true, false),
                       window(42, "old.txt", true, true),
                       window(7, "\"; workspace.hacked = true; \"", true, false), window(42, "tool", false, false)];
        var workspace = {hacked: false};
        if (%1) {
            workspace.stackingOrder = windows;
            workspace.activeWindow = null;
        } else {
            workspace.clientList = function() { return windows; };
        }
    )")
                                               .arg(plasma6 ? QStringLiteral("true") : QStringLiteral("false")));
    QVERIFY(!setUp.isError());

    const QJSValue result = engine.evaluate(KWinScripting::activation(42, title));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    const QJSValue workspace = engine.globalObject().property(QStringLiteral("workspace"));
    QVERIFY(!workspace.property(QStringLiteral("hacked")).toBool());
    const QJSValue chosen
        = workspace.property(plasma6 ? QStringLiteral("activeWindow") : QStringLiteral("activeClient"));
    QCOMPARE(chosen.property(QStringLiteral("caption")).toString().section(u' ', 0, 0), activated);
    QCOMPARE(chosen.property(QStringLiteral("pid")).toInt(), 42);
}

QTEST_GUILESS_MAIN(TestKWinScripting)
#include "tst_kwinscripting.moc"
