#include "desktop/hotkeys.h"
#include "platform/fake/fakedesktop.h"

#include <QTest>

// The ten bindings: what is grabbed, and what a press runs, once the key event is done with.
class TestHotKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grabsTheTenCombinations();
    void pressesRunTheirActionLater();
    void aTakenCombinationLeavesTheOthersWorking();
};

void TestHotKeys::grabsTheTenCombinations()
{
    FakeHotKeyGrabber grabber;
    HotKeys keys(grabber);
    keys.registerAll({[] {}, [](int) {}});
    QCOMPARE(grabber.grabs.size(), 10);
    QCOMPARE(grabber.grabs[0].id, 100);
    QCOMPARE(grabber.grabs[0].key, Qt::Key_Space);
    for (int digit = 1; digit <= 9; ++digit) {
        QCOMPARE(grabber.grabs[digit].id, digit);
        QCOMPARE(grabber.grabs[digit].key, Qt::Key(Qt::Key_0 + digit));
    }
    for (const auto &grab : grabber.grabs)
        QCOMPARE(grab.modifiers, Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier));
    QCOMPARE(HotKeys::describe(Qt::Key_2), QStringLiteral("Ctrl+Alt+2"));
    // What a desktop that manages the keys itself lists for them.
    QCOMPARE(grabber.grabs[0].description, QStringLiteral("Show or hide the Scrivlo sidebar"));
    QCOMPARE(grabber.grabs[2].description, QStringLiteral("Run Scrivlo prompt 2 on the selected text"));
}

void TestHotKeys::pressesRunTheirActionLater()
{
    FakeHotKeyGrabber grabber;
    HotKeys keys(grabber);
    int toggles = 0;
    QList<int> runs;
    keys.registerAll({[&] { ++toggles; }, [&](int index) { runs.append(index); }});

    grabber.press(3);
    QVERIFY(runs.isEmpty()); // not inside the key event
    QTRY_COMPARE(runs, QList<int>{2});
    grabber.press(HotKeys::sidebarId);
    grabber.press(9);
    grabber.press(42); // an id without an action does nothing
    QTRY_COMPARE(runs, (QList<int>{2, 8}));
    QCOMPARE(toggles, 1);

    keys.registerKey(1, Qt::Key_1, "Again", [&] { runs.append(-1); }); // replaces the action
    grabber.press(1);
    QTRY_COMPARE(runs.last(), -1);
}

void TestHotKeys::aTakenCombinationLeavesTheOthersWorking()
{
    FakeHotKeyGrabber grabber;
    grabber.takenByOthers = {Qt::Key_2};
    HotKeys keys(grabber);
    QList<int> runs;
    keys.registerAll({[] {}, [&](int index) { runs.append(index); }});
    QCOMPARE(grabber.grabs.size(), 10);
    grabber.press(1);
    grabber.press(3);
    QTRY_COMPARE(runs, (QList<int>{0, 2}));
}

QTEST_GUILESS_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
