#include "desktop/theme.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

// The look every view shares: text readable in both schemes, one type scale, and windows (with the popups of
// their overlays) that take the palette of the scheme in force.
class TstTheme : public QObject
{
    Q_OBJECT

    // `color` as it shows over the opaque `below`.
    static QColor over(const QColor &color, const QColor &below)
    {
        const float a = color.alphaF();
        return QColor::fromRgbF(color.redF() * a + below.redF() * (1 - a), color.greenF() * a + below.greenF() * (1 - a),
                                color.blueF() * a + below.blueF() * (1 - a));
    }

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void textIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ground");
        for (const bool dark : {false, true}) {
            const char *scheme = dark ? "dark" : "light";
            for (const char *text : {"primary", "secondary", "tertiary", "red", "orange", "link"}) {
                // The window, and the most tinted card or banner a text sits on (12 %).
                for (const char *ground : {"window", "card"})
                    QTest::addRow("%s %s on %s", scheme, text, ground) << dark << QString::fromLatin1(text)
                                                                      << QString::fromLatin1(ground);
            }
            // A primary button's label: the window colour on the text colour.
            QTest::addRow("%s primary button", scheme) << dark << QStringLiteral("background")
                                                       << QStringLiteral("button");
        }
    }
    void textIsReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QString, ground);
        Theme &theme = Theme::instance();
        QGuiApplication::setPalette(dark ? Theme::darkPalette() : Theme::lightPalette());
        QCOMPARE(theme.dark(), dark);

        const QColor window = theme.background();
        const QColor below = ground == u"window" ? window
            : ground == u"card"                  ? over(theme.primaryAt(0.12), window)
                                                 : theme.primary();
        const QColor fore = theme.property(text.toLatin1()).value<QColor>();
        QVERIFY(fore.isValid());
        const double ratio = Theme::contrast(over(fore, below), below);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    void contrastIsTheGuidelinesRatio()
    {
        QCOMPARE(Theme::contrast(Qt::black, Qt::white), 21.0);
        QCOMPARE(Theme::contrast(Qt::white, Qt::white), 1.0);
        QVERIFY(qAbs(Theme::contrast(QColor(0x76, 0x76, 0x76), Qt::white) - 4.54) < 0.01);
    }

    // A dark desktop preference reaches a window shown before and one shown after it, so that the controls and
    // dialogs of every window follow the scheme.
    void windowsTakeTheScheme()
    {
        Theme &theme = Theme::instance();
        QGuiApplication::setPalette(Theme::lightPalette());
        theme.applyScheme(Theme::Scheme::System);
        QQuickWindow before;
        before.show();
        const auto windowColor = [](QQuickWindow &window) {
            QObject *palette = window.property("palette").value<QObject *>();
            return palette ? palette->property("window").value<QColor>() : QColor();
        };
        const auto linkColor = [](QQuickWindow &window) {
            QObject *palette = window.property("palette").value<QObject *>();
            return palette ? palette->property("link").value<QColor>() : QColor();
        };
        QTRY_COMPARE(windowColor(before), Theme::lightPalette().color(QPalette::Window));

        theme.applyScheme(Theme::Scheme::Dark);
        QTRY_COMPARE(windowColor(before), Theme::darkPalette().color(QPalette::Window));
        QCOMPARE(linkColor(before), theme.link());
        QQuickWindow after;
        after.show();
        QTRY_COMPARE(windowColor(after), Theme::darkPalette().color(QPalette::Window));

        theme.applyScheme(Theme::Scheme::Light);
        QTRY_COMPARE(windowColor(after), Theme::lightPalette().color(QPalette::Window));
    }

    // A desktop palette whose links are dark blue keeps them only where they are readable.
    void linksStayReadable()
    {
        QPalette palette = Theme::darkPalette();
        palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
        QGuiApplication::setPalette(palette);
        QVERIFY(Theme::contrast(Theme::instance().link(), Theme::instance().background()) >= 4.5);
    }

    // Views take their font sizes from the type scale only: a size written into a view would drift from it.
    void viewsUseTheTypeScale()
    {
        const QRegularExpression literal(QStringLiteral(R"(font\.(pointSize|pixelSize)\s*:\s*[0-9])"));
        QStringList found;
        QDirIterator files(QStringLiteral(SCRIVLO_UI_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(literal))
                found.append(QFileInfo(file).fileName());
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u' ')));
    }
};

QTEST_MAIN(TstTheme)
#include "tst_theme.moc"
