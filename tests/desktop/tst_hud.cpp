#include "core/appsettings.h"
#include "desktop/hudcontroller.h"
#include "desktop/panelview.h"
#include "desktop/textbridge.h"
#include "desktop/theme.h"
#include "fakeplatform.h"
#include "fakes.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Scrivlo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Scrivlo_UiPlugin)

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

// Where and how big the X server has the window, read by another program: nothing Qt believes about its own
// window.
std::optional<QRect> geometry(const QWindow &window)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())});
    if (!xwininfo.waitForFinished(5000))
        return std::nullopt;
    const QString text = QString::fromUtf8(xwininfo.readAllStandardOutput());
    QList<int> values;
    for (const char *field : {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"}) {
        const QRegularExpression pattern(QString::fromLatin1(field) + QStringLiteral(":\\s+(-?\\d+)"));
        const auto match = pattern.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        values.append(match.captured(1).toInt());
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

std::optional<QPoint> placement(const QWindow &window)
{
    if (const auto rect = geometry(window))
        return rect->topLeft();
    return std::nullopt;
}

// What the screen shows of `rect`: the X server's pixels, as a user sees them.
QImage onScreen(const QRect &rect)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

double luminance(QRgb pixel)
{
    return (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel)) / 255.0;
}

// The heads-up view as the agent builds it, on the test session's X server.
struct HudFixture
{
    HudFixture()
        : settings(secrets, dir.filePath("Scrivlo.conf"))
        , bridge(fake.parts(), settings)
        , hud(bridge, fake.screens, fake.windowTypes, [this](HudController *controller) {
            HudController::setQmlInstance(controller);
            view.reset(PanelView::make(engine, Qt::WindowTransparentForInput));
            view->setSource(QUrl(QStringLiteral("qrc:/Scrivlo/Ui/shell/Hud.qml")));
            return view.get();
        })
    {
        fake.screens.rects = {QRect(0, 0, 1920, 1080)};
        fake.screens.available = {QRect(0, 30, 1920, 1050)};
        engine.addImportPath(QStringLiteral("qrc:/"));
        HudController::setQmlInstance(nullptr);
    }

    // The window as the X server has it, once it holds the size its content asks for; nothing when it never
    // does.
    std::optional<QRect> settled()
    {
        if (!view || !QTest::qWaitFor([&] { return view->isExposed(); }, 5000))
            return std::nullopt;
        const QQuickItem *root = view->rootObject();
        std::optional<QRect> rect;
        const auto fits = [&] {
            rect = geometry(*view);
            return rect && rect->size() == QSizeF(root->implicitWidth(), root->implicitHeight()).toSize();
        };
        if (!QTest::qWaitFor(fits, 3000))
            return std::nullopt;
        QTest::qWait(100); // painted
        return rect;
    }

    QTemporaryDir dir;
    MemorySecretStore secrets;
    AppSettings settings;
    FakePlatform fake;
    TextBridge bridge;
    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
    HudController hud;
};

} // namespace

// The heads-up capsule as the agent builds it, on the test session's X server with its window manager: it
// lands centred above the bottom of the working screen every time, whatever came before.
class TestHud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landsInPlaceEveryTime();
    void sizedToEachMessage();
    void readableInBothSchemesWithoutACompositor_data();
    void readableInBothSchemesWithoutACompositor();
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

void TestHud::sizedToEachMessage()
{
    HudFixture f;
    // A short message first, then longer and shorter ones: each window as big as its own text, never the last
    // one's (the error once showed in the spinner message's 148 × 58, cut at both ends).
    const QList<HudMessage> messages{
        {QStringLiteral("Fix grammar…"), QStringLiteral("sparkles"), true, std::nullopt},
        {QStringLiteral("Can't connect. Check your internet connection and try again."),
         QStringLiteral("exclamationmark.circle"), false, 3.5},
        {QStringLiteral("Done"), QStringLiteral("checkmark.circle.fill"), false, 1.8},
        {QStringLiteral("Done · ~12s saved"), QStringLiteral("checkmark.circle.fill"), false, 1.8},
        {QStringLiteral("Daily limit reached"), QStringLiteral("hourglass"), false, 1.8},
        {QStringLiteral("Fix grammar…"), QStringLiteral("sparkles"), true, std::nullopt},
    };
    for (const HudMessage &message : messages) {
        f.hud.show(message);
        const auto rect = f.settled();
        QVERIFY2(rect, qPrintable(message.text));
        const QQuickItem *root = f.view->rootObject();
        const auto *label = root->findChild<QQuickItem *>(QStringLiteral("hudText"));
        QVERIFY(label);
        // The whole text shows, in at most two lines, inside the capsule, inside the window.
        QVERIFY2(!label->property("truncated").toBool() && label->property("lineCount").toInt() <= 2,
                 qPrintable(message.text));
        const QRectF text = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        QVERIFY2(QRectF(8, 8, rect->width() - 16, rect->height() - 16).contains(text), qPrintable(message.text));
        QVERIFY(rect->width() <= 360 + 16);
    }
}

void TestHud::readableInBothSchemesWithoutACompositor_data()
{
    QTest::addColumn<Theme::Scheme>("scheme");
    QTest::newRow("light") << Theme::Scheme::Light;
    QTest::newRow("dark") << Theme::Scheme::Dark;
}

void TestHud::readableInBothSchemesWithoutACompositor()
{
    QFETCH(Theme::Scheme, scheme);
    Theme &theme = Theme::instance();
    theme.setTranslucent(false); // the test session's X server has no compositor
    theme.applyScheme(scheme);
    HudFixture f;
    f.hud.show({QStringLiteral("Fix grammar…"), QStringLiteral("sparkles"), true, std::nullopt});
    const auto rect = f.settled();
    QVERIFY(rect);
    const QImage shown = onScreen(*rect);
    // Nothing of the window is left to a compositor: its corners show the window colour, not black.
    const QColor window = theme.background();
    for (const QPoint corner : {QPoint(5, 5), QPoint(shown.width() - 6, shown.height() - 6)}) {
        const QColor pixel = shown.pixelColor(corner);
        QVERIFY2(qAbs(pixel.red() - window.red()) < 12 && qAbs(pixel.green() - window.green()) < 12
                     && qAbs(pixel.blue() - window.blue()) < 12,
                 qPrintable(pixel.name()));
    }
    // The spinner stands out from the capsule around it: a ring of dots in the text colour, not a speck.
    const auto *spinner = f.view->rootObject()->findChild<QQuickItem *>(QStringLiteral("hudSpinner"));
    QVERIFY(spinner && spinner->isVisible());
    const QRect area = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).toAlignedRect();
    QVERIFY(area.width() >= 14 && area.height() >= 14);
    const double capsule = luminance(shown.pixel(area.right() + 3, area.center().y()));
    int standingOut = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            standingOut += qAbs(luminance(shown.pixel(x, y)) - capsule) > 0.3 ? 1 : 0;
    }
    QVERIFY2(standingOut >= 12, qPrintable(QString::number(standingOut)));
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
