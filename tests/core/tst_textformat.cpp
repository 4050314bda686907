#include "core/fmt.h"
#include "core/textformat.h"

#include <QTest>

// The forms of an answer, and the compact counts of the statistics: one table per operation.
class TstTextFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compact_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("999 plain") << qint64(999) << "999";
        QTest::newRow("1000 one decimal") << qint64(1000) << "1.0K";
        QTest::newRow("1234") << qint64(1234) << "1.2K";
        QTest::newRow("9950 stored just below 9.95") << qint64(9950) << "9.9K";
        QTest::newRow("9999") << qint64(9999) << "10.0K";
        QTest::newRow("10000 no decimals") << qint64(10000) << "10K";
        QTest::newRow("999999") << qint64(999999) << "1000K";
        QTest::newRow("1250000 a tie, to even") << qint64(1250000) << "1.2M";
        QTest::newRow("1500000") << qint64(1500000) << "1.5M";
        QTest::newRow("negative") << qint64(-5) << "-5";
    }
    void compact()
    {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(Fmt::compact(count), expected);
    }

    void normalized_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("heading with bold") << "## **Summary**"
                                           << "**Summary**";
        QTest::newRow("heading needs a space") << "#hashtag"
                                               << "#hashtag";
        QTest::newRow("dash bullet at the margin") << "- item"
                                                   << "• item";
        QTest::newRow("nested dash bullet") << "  - item"
                                            << "    • item";
        QTest::newRow("one space is not nested") << " * item"
                                                 << "• item";
        QTest::newRow("tab-nested bullet") << "\t+ item"
                                           << "    • item";
        QTest::newRow("fence with a language") << "```swift\n    let x = 1\n```"
                                               << "let x = 1";
        QTest::newRow("rules go") << "a\n***\nb\n---\nc\n___"
                                  << "a\n\nb\n\nc";
        QTest::newRow("spaced asterisks are a bullet") << "* * *"
                                                       << "• * *";
        QTest::newRow("blank runs become one") << "a\n\n\n\nb"
                                               << "a\n\nb";
        QTest::newRow("blank lines at the ends go") << "\n\n  \na\n\n\n"
                                                    << "a";
        QTest::newRow("CRLF") << "a\r\nb"
                              << "a\nb";
        QTest::newRow("lines trimmed") << "  a  \n\tb"
                                       << "a\nb";
    }
    void normalized()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(TextFormat::normalized(answer), expected);
    }

    void plain_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("heading") << "## **Summary**"
                                 << "Summary";
        QTest::newRow("italic between words") << "a *b* c"
                                              << "a b c";
        QTest::newRow("arithmetic stays") << "2*3*4"
                                          << "2*3*4";
        QTest::newRow("link") << "[docs](x.html)"
                              << "docs (x.html)";
        QTest::newRow("bold, underscores, code") << "**bold**, __u__ and `x()`"
                                                 << "bold, u and x()";
        QTest::newRow("bullets stay") << "- **a**\n  - b"
                                      << "• a\n    • b";
        QTest::newRow("html is text") << "<b>x</b>"
                                      << "<b>x</b>";
    }
    void plain()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(TextFormat::plain(answer), expected);
    }

    void display_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("heading is bold") << "## **Summary**"
                                         << "<b>Summary</b>";
        QTest::newRow("line breaks stay") << "a\nb\n\nc"
                                          << "a<br>b<br><br>c";
        QTest::newRow("no block syntax: numbered") << "1. first"
                                                   << "1. first";
        QTest::newRow("no block syntax: quote") << "> said"
                                                << "&gt; said";
        QTest::newRow("no block syntax: reference") << "[a]: b"
                                                    << "[a]: b";
        QTest::newRow("nested bullet keeps its indent") << "  - b"
                                                        << "&nbsp;&nbsp;&nbsp;&nbsp;• b";
        QTest::newRow("marks") << "*e* **s** `c` ~~d~~"
                               << "<i>e</i> <b>s</b> <code>c</code> <s>d</s>";
        QTest::newRow("underscore emphasis at the start") << "_u_ x"
                                                          << "<i>u</i> x";
        QTest::newRow("link escaped") << "[a](http://x/?a=1&b=\"2\")"
                                      << "<a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">a</a>";
        QTest::newRow("markup is text") << "<img src=x> &amp;"
                                        << "&lt;img src=x&gt; &amp;";
        QTest::newRow("entity read") << "&eacute; &#65; &#x42;"
                                     << "&amp;eacute; A B";
        QTest::newRow("unclosed marks are text") << "**a"
                                                 << "**a";
    }
    void display()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(TextFormat::display(answer), expected);
    }

    void rtf_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArrayList>("contains");
        QTest::addColumn<QByteArrayList>("lacks");
        QTest::newRow("empty: no paragraph") << "" << QByteArrayList{"{\\rtf1", "\\fs26"} << QByteArrayList{"\\par"};
        QTest::newRow("bullet at the margin: 18 pt, first line 6 pt")
            << "- a" << QByteArrayList{"\\pard\\li360\\fi-240\\tx360\\sa40 \\u8226?\\tab a\\par"} << QByteArrayList{};
        QTest::newRow("nested bullet: 36 pt, first line 24 pt")
            << "  - a" << QByteArrayList{"\\li720\\fi-240\\tx720"} << QByteArrayList{"\\li360"};
        QTest::newRow("paragraph spacing 6 pt") << "a" << QByteArrayList{"\\pard\\sa120 a\\par"} << QByteArrayList{};
        QTest::newRow("bold") << "**b**" << QByteArrayList{"{\\b b}"} << QByteArrayList{"**"};
        QTest::newRow("bold italic is italic") << "***x***" << QByteArrayList{"{\\i x}"} << QByteArrayList{"\\b"};
        QTest::newRow("escapes") << "{a}\\ é €" << QByteArrayList{"\\{a\\}\\\\ \\u233? \\u8364?"} << QByteArrayList{};
        QTest::newRow("link") << "[a](http://x)" << QByteArrayList{"HYPERLINK \"http://x\"", "{\\fldrslt{\\ul a}}"}
                              << QByteArrayList{};
    }
    void rtf()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArrayList, contains);
        QFETCH(QByteArrayList, lacks);
        const QByteArray rtf = TextFormat::rtf(answer, QStringLiteral("Cantarell"));
        QVERIFY(rtf.startsWith("{\\rtf1") && rtf.endsWith('}'));
        QVERIFY(rtf.contains("{\\f0\\fswiss Cantarell;}"));
        for (const QByteArray &part : contains)
            QVERIFY2(rtf.contains(part), rtf.constData());
        for (const QByteArray &part : lacks)
            QVERIFY2(!rtf.contains(part), rtf.constData());
        // Balanced groups whatever the answer held.
        int depth = 0;
        for (qsizetype i = 0; i < rtf.size(); ++i) {
            if (rtf[i] == '\\')
                ++i;
            else if (rtf[i] == '{')
                ++depth;
            else if (rtf[i] == '}')
                QVERIFY(--depth >= 0);
        }
        QCOMPARE(depth, 0);
    }

    void htmlKeepsListsAsLists()
    {
        const QString html = TextFormat::html(QStringLiteral("Intro **x**\n- a\n  - b\n- c\n\nEnd"));
        QVERIFY(html.contains(u"<b>x</b>"));
        const qsizetype a = html.indexOf(u"<li"), nested = html.indexOf(u"<ul", html.indexOf(u"<ul") + 1);
        QVERIFY(a > 0 && nested > a); // the nested list sits inside the first item
        QCOMPARE(html.count(u"<ul"), html.count(u"</ul>"));
        QCOMPARE(html.count(u"<li"), 3);
        QCOMPARE(html.count(u"<li"), html.count(u"</li>"));
        QVERIFY(html.indexOf(u"End") > html.lastIndexOf(u"</ul>"));
        QVERIFY(TextFormat::html(QStringLiteral("<script>")).contains(u"&lt;script&gt;"));
    }

    void aCopyOffersHtmlRtfAndThePlainText()
    {
        const QString answer = QStringLiteral("## Title\n- **a** [l](u)");
        const auto formats = TextFormat::clipboardFormats(answer);
        QCOMPARE(formats.size(), 3);
        QCOMPARE(formats[0].first, QStringLiteral("text/html"));
        QCOMPARE(formats[1].first, QStringLiteral("text/rtf"));
        QCOMPARE(formats[2].first, QStringLiteral("text/plain"));
        QCOMPARE(QString::fromUtf8(formats[2].second), TextFormat::plain(answer));
        QCOMPARE(QString::fromUtf8(formats[2].second), QStringLiteral("Title\n• a l (u)"));
    }
};

QTEST_MAIN(TstTextFormat)
#include "tst_textformat.moc"
