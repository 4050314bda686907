#include "core/appsettings.h"
#include "desktop/hudcontroller.h"
#include "desktop/panelview.h"
#include "desktop/textbridge.h"
#include "fakeplatform.h"
#include "fakes.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Scrivlo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Scrivlo_UiPlugin)

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

// Where the X server has the window, read by another program: nothing Qt believes about its own window.
std::optional<QPoint> placement(const QWindow &window)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())});
    if (!xwininfo.waitForFinished(5000))
        return std::nullopt;
    const QString text = QString::fromUtf8(xwininfo.readAllStandardOutput());
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)"));
    const auto mx = x.match(text);
    const auto my = y.match(text);
    if (!mx.hasMatch() || !my.hasMatch())
        return std::nullopt;
    return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

} // namespace

// The heads-up capsule as the agent builds it, on the test session's X server with its window manager: it
// lands centred above the bottom of the working screen every time, whatever came before.
class TestHud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landsInPlaceEveryTime();
    void showsOnlyProblemsWhereTheDesktopFocusesIt_data();
    void showsOnlyProblemsWhereTheDesktopFocusesIt();
};

void TestHud::landsInPlaceEveryTime()
{
    QTemporaryDir dir;
    MemorySecretStore secrets;
    AppSettings settings(secrets, dir.filePath("Scrivlo.conf"));
    FakePlatform fake;
    fake.screens.rects = {QRect(0, 0, 1920, 1080)};
    fake.screens.available = {QRect(0, 30, 1920, 1050)};
    TextBridge bridge(fake.parts(), settings);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    HudController::setQmlInstance(nullptr);
    std::unique_ptr<QQuickView> view;
    HudController hud(bridge, fake.screens, fake.windowTypes, [&](HudController *controller) {
        HudController::setQmlInstance(controller);
        view.reset(PanelView::make(engine, Qt::WindowTransparentForInput));
        view->setSource(QUrl(QStringLiteral("qrc:/Scrivlo/Ui/shell/Hud.qml")));
        return view.get();
    });

    // Texts of every length a run shows, shown back to back, after a hide, and during the fade.
    const QStringList texts{QStringLiteral("Fix grammar…"), QStringLiteral("Done · ~12s saved"),
                            QStringLiteral("Select some text in any app first, then pick a prompt."),
                            QStringLiteral("Done")};
    for (int round = 0; round < 12; ++round) {
        const QString text = texts[round % texts.size()];
        hud.show({text, QStringLiteral("sparkles"), round % 4 == 0, std::nullopt});
        QVERIFY(view);
        QTRY_VERIFY(view->isExposed());
        QTest::qWait(50); // the window manager has had its say
        const QRect expected = HudController::frame(view->size(), fake.screens.available.first());
        const auto actual = placement(*view);
        QVERIFY(actual);
        QVERIFY2(*actual == expected.topLeft(),
                 qPrintable(QStringLiteral("round %1 (%2): at %3,%4, expected %5,%6")
                                .arg(round)
                                .arg(text)
                                .arg(actual->x())
                                .arg(actual->y())
                                .arg(expected.x())
                                .arg(expected.y())));
        if (round % 3 == 1) {
            hud.hide();
            QTRY_VERIFY(!view->isVisible());
        } else if (round % 3 == 2) {
            hud.hide(); // and shown again while it fades
            QTest::qWait(100);
        }
    }
}

void TestHud::showsOnlyProblemsWhereTheDesktopFocusesIt_data()
{
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QList<bool>>("shownAfterEach"); // after progress, a problem, a confirmation
    QTest::newRow("panels placed and left unfocused") << true << QList<bool>{true, true, true};
    // Progress and a confirmation would take the keyboard from the user's window, into which the answer is
    // about to be pasted; a problem shown before goes at once.
    QTest::newRow("each shown window focused") << false << QList<bool>{false, true, false};
}

void TestHud::showsOnlyProblemsWhereTheDesktopFocusesIt()
{
    QFETCH(bool, placed);
    QFETCH(QList<bool>, shownAfterEach);
    QTemporaryDir dir;
    MemorySecretStore secrets;
    AppSettings settings(secrets, dir.filePath("Scrivlo.conf"));
    FakePlatform fake;
    fake.screens.rects = fake.screens.available = {QRect(0, 0, 1920, 1080)};
    fake.windowTypes.places = placed;
    TextBridge bridge(fake.parts(), settings);
    QWindow panel;
    HudController hud(bridge, fake.screens, fake.windowTypes, [&](HudController *) { return &panel; });

    const QList<HudMessage> messages{{QStringLiteral("Fix grammar…"), QStringLiteral("sparkles"), true, std::nullopt},
                                     {QStringLiteral("No prompt 4 yet"), QStringLiteral("problem"), false, 1.8},
                                     {QStringLiteral("Done"), QStringLiteral("done"), false, 1.8, true}};
    for (qsizetype i = 0; i < messages.size(); ++i) {
        hud.show(messages[i]);
        QCOMPARE(panel.isVisible(), shownAfterEach[i]);
        QCOMPARE(hud.text(), messages[i].text);
    }
}

QTEST_MAIN(TestHud)
#include "tst_hud.moc"
