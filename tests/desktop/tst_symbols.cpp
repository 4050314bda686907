#include "core/defaultprompts.h"
#include "desktop/symbols.h"
#include "desktop/theme.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

// Every symbol a view or a prompt can name draws a real icon, from the theme or from the bundled set.
class TstSymbols : public QObject
{
    Q_OBJECT

    // The share of a rendering's pixels that are drawn at all.
    static double inked(const QImage &image)
    {
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 40 ? 1 : 0;
        }
        return double(drawn) / (image.width() * image.height());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The offscreen platform knows no icon folders; a desktop session's platform theme does.
        QIcon::setThemeSearchPaths(QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                             QStringLiteral("icons"), QStandardPaths::LocateDirectory));
    }

    void everyNameDrawsFromEachSource_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("theme");
        for (const QString &theme : {QString(), QStringLiteral("Adwaita")}) {
            for (const QString &name : Symbols::names())
                QTest::addRow("%s %s", qPrintable(theme.isEmpty() ? QStringLiteral("bundled") : theme),
                              qPrintable(name))
                    << name << theme;
        }
    }
    void everyNameDrawsFromEachSource()
    {
        QFETCH(QString, name);
        QFETCH(QString, theme);
        QIcon::setThemeName(theme);
        const QColor red(200, 0, 0);
        const QImage image = Symbols::render(name, red, QSize(32, 32));
        QCOMPARE(image.size(), QSize(32, 32));
        const double share = inked(image);
        QVERIFY2(share > 0.02 && share < 0.8, qPrintable(QStringLiteral("%1 of the square inked").arg(share)));
        // Drawn in the asked colour, whichever source it came from.
        bool inColour = true;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                if (pixel.alpha() > 200 && (pixel.green() > 30 || pixel.red() < 150))
                    inColour = false;
            }
        }
        QVERIFY(inColour);
    }

    void theThemeIsPreferredWhereItHasTheName()
    {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        if (!QIcon::hasThemeIcon(QStringLiteral("edit-copy-symbolic")))
            QSKIP("the Adwaita icon theme is not installed");
        const QImage themed = Symbols::render(QStringLiteral("doc.on.doc"), Qt::black, QSize(32, 32));
        const QImage bundled
            = Symbols::render(QStringLiteral("doc.on.doc"), Qt::black, QSize(32, 32), Symbols::Source::BundledOnly);
        QVERIFY(themed != bundled);
        // A symbol with no theme name draws the bundled icon under any theme.
        QCOMPARE(Symbols::render(QStringLiteral("sparkles"), Qt::black, QSize(32, 32)),
                 Symbols::render(QStringLiteral("sparkles"), Qt::black, QSize(32, 32), Symbols::Source::BundledOnly));
    }

    void everyPromptIconHasAName()
    {
        // The grid of the prompt editor is read out by these names: words, and each its own.
        QSet<QString> seen;
        for (const QString &icon : DefaultPrompts::icons()) {
            const QString label = Symbols::label(icon);
            QVERIFY2(!label.isEmpty() && label != icon && !label.contains(u'.'), qPrintable(icon));
            QVERIFY2(!seen.contains(label), qPrintable(label));
            seen.insert(label);
        }
        QCOMPARE(Symbols::label(QStringLiteral("arrowshape.turn.up.left")), QStringLiteral("Reply"));
        QCOMPARE(Symbols::label(QStringLiteral("not.a.symbol")), QStringLiteral("not.a.symbol"));
    }

    void everyPromptIconAndEveryViewSymbolIsMapped()
    {
        for (const QString &icon : DefaultPrompts::icons())
            QVERIFY2(Symbols::find(icon), qPrintable(icon));
        for (const Prompt &prompt : DefaultPrompts::make())
            QVERIFY2(Symbols::find(prompt.icon), qPrintable(prompt.icon));
        // The symbols the views name literally.
        const QRegularExpression literal(QStringLiteral(R"re((?:^|\s)(?:symbol|name):\s*"([a-z][a-z0-9.]*)")re"));
        QDirIterator files(QStringLiteral(SCRIVLO_UI_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const auto &match : literal.globalMatch(QString::fromUtf8(file.readAll()))) {
                QVERIFY2(Symbols::find(match.captured(1)),
                         qPrintable(file.fileName() + QStringLiteral(": ") + match.captured(1)));
            }
        }
    }

    void anUnknownNameDrawsTheQuestionMark()
    {
        QIcon::setThemeName(QString());
        QCOMPARE(Symbols::render(QStringLiteral("no.such.symbol"), Qt::black, QSize(24, 24)),
                 Symbols::render(QStringLiteral("questionmark.circle"), Qt::black, QSize(24, 24)));
        QVERIFY(Symbols::render(QStringLiteral("sparkles"), Qt::black, QSize()).isNull());
    }

    void theThemeFollowsThePalette()
    {
        Theme &theme = Theme::instance();
        QGuiApplication::setPalette(Theme::lightPalette());
        QVERIFY(!theme.dark());
        theme.applyScheme(Theme::Scheme::Dark);
        QVERIFY(theme.dark());
        QCOMPARE(theme.primary(), Theme::darkPalette().color(QPalette::WindowText));
        QVERIFY(qAbs(theme.primaryAt(0.05).alphaF() - 0.05f) < 0.005f);
        QCOMPARE(theme.primaryAt(0.05).rgb(), theme.primary().rgb());
        theme.applyScheme(Theme::Scheme::Light); // the desktop's palette was light already
        QVERIFY(!theme.dark());
        QCOMPARE(QGuiApplication::palette(), Theme::lightPalette());
        theme.applyScheme(Theme::Scheme::Dark);
        theme.applyScheme(Theme::Scheme::System); // no preference: the desktop's own palette again
        QVERIFY(!theme.dark());

        theme.setTranslucent(false);
        QCOMPARE(theme.panel().alpha(), 255);
        theme.setTranslucent(true);
        QVERIFY(theme.panel().alpha() < 255);
        theme.setTranslucent(false);
    }
};

QTEST_MAIN(TstSymbols)
#include "tst_symbols.moc"
