#include "core/apperror.h"
#include "files/localtools.h"
#include "files/reflow.h"

#include <QTest>

using LocalTools::OCRLine;
Q_DECLARE_METATYPE(LocalTools::OCRLine)

// The text and CSV tools, the re-flow of extracted text and the grouping of recognised lines.
class TestTextTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stats_data();
    void stats();
    void removeDuplicateLines_data();
    void removeDuplicateLines();
    void sortLines_data();
    void sortLines();
    void csvFields_data();
    void csvFields();
    void csvRecords_data();
    void csvRecords();
    void csvRemoveDuplicateRows_data();
    void csvRemoveDuplicateRows();
    void csvToJSON_data();
    void csvToJSON();
    void csvToJSONEmpty();
    void isListLine_data();
    void isListLine();
    void reflow_data();
    void reflow();
    void paragraphs_data();
    void paragraphs();
};

void TestTextTools::stats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two lines") << "one two\nthree"
                               << "3 words · 13 characters · 2 lines · about 1 min to read";
    QTest::newRow("empty") << ""
                           << "0 words · 0 characters · 1 lines · about 1 min to read";
    QTest::newRow("1000 words") << QStringList(1000, QStringLiteral("w")).join(u' ')
                                << "1000 words · 1999 characters · 1 lines · about 4 min to read";
    QTest::newRow("graphemes, CRLF one break") << "e\u0301 👍🏽\r\nx"
                                               << "3 words · 5 characters · 2 lines · about 1 min to read";
    QTest::newRow("every break character") << "a\vb\fc\rd\u0085e\u2028f\u2029g"
                                           << "7 words · 13 characters · 7 lines · about 1 min to read";
}

void TestTextTools::stats()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LocalTools::stats(text), expected);
}

void TestTextTools::removeDuplicateLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("removed");
    QTest::newRow("trimmed match, case counts, blanks kept") << "a\n a\nA\n\n"
                                                             << "a\nA\n\n"
                                                             << 1;
    QTest::newRow("own spacing kept") << "  x  \nx\ny\tz\ny z"
                                      << "  x  \ny\tz\ny z" << 1;
    QTest::newRow("CRLF is one break") << "a\r\nb\r\na\r\n"
                                       << "a\nb\n"
                                       << 1;
    QTest::newRow("empty") << ""
                           << "" << 0;
}

void TestTextTools::removeDuplicateLines()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, removed);
    const LocalTools::Deduplicated result = LocalTools::removeDuplicateLines(text);
    QCOMPARE(result.text, expected);
    QCOMPARE(result.removed, removed);
}

void TestTextTools::sortLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numbers by value") << "item 10\nitem 2\nitem 1"
                                      << "item 1\nitem 2\nitem 10";
    QTest::newRow("case-insensitive, blanks gone") << "Banana\n\n  \napple\nCherry"
                                                   << "apple\nBanana\nCherry";
    QTest::newRow("stable for equal lines, spacing kept") << "B\nb \nb\na"
                                                          << "a\nB\nb\nb ";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextTools::sortLines()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LocalTools::sortLines(text), expected);
}

void TestTextTools::csvFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quoted comma, spaces around quotes") << R"(a,  "b, c"  ,d)" << QStringList{"a", "b, c", "d"};
    QTest::newRow("doubled quote") << R"("say ""hi""",x)" << QStringList{R"(say "hi")", "x"};
    QTest::newRow("quote inside a field toggles") << R"(ab"c,d"e,f)" << QStringList{"abc,de", "f"};
    QTest::newRow("trailing comma") << "a,b," << QStringList{"a", "b", ""};
    QTest::newRow("empty line") << "" << QStringList{""};
    QTest::newRow("tabs trimmed") << "\ta\t,\tb" << QStringList{"a", "b"};
    QTest::newRow("unclosed quote") << R"(a,"b,c)" << QStringList{"a", "b,c"};
}

void TestTextTools::csvFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QCOMPARE(LocalTools::csvFields(line), expected);
}

void TestTextTools::csvRecords_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one row a line") << "a,b\r\n1,2\n\n3" << QStringList{"a,b", "1,2", "", "3"};
    QTest::newRow("quoted line break stays in its row")
        << "id,note\n1,\"x\ny\"\n2,z" << QStringList{"id,note", "1,\"x\ny\"", "2,z"};
    QTest::newRow("quoted CRLF and blank line, spaces before the quote")
        << "n\r\n  \"a\r\n\r\nb\" \r\nc" << QStringList{"n", "  \"a\r\n\r\nb\" ", "c"};
    QTest::newRow("doubled quotes do not close the field")
        << "q\n\"say \"\"hi\"\"\nthen\",1" << QStringList{"q", "\"say \"\"hi\"\"\nthen\",1"};
    // A quote that opens inside a field is no quoted field: its row ends with its line, as it always did.
    QTest::newRow("inch mark") << "size,name\n5\" screen,a\n7\" tablet,b"
                               << QStringList{"size,name", "5\" screen,a", "7\" tablet,b"};
    QTest::newRow("quote never closes") << "a\n\"b,c\nd\ne" << QStringList{"a", "\"b,c", "d", "e"};
    QTest::newRow("empty") << "" << QStringList{""};
}

void TestTextTools::csvRecords()
{
    QFETCH(QString, csv);
    QFETCH(QStringList, expected);
    QStringList records;
    for (const QStringView record : LocalTools::csvRecords(csv))
        records << record.toString();
    QCOMPARE(records, expected);
}

void TestTextTools::csvRemoveDuplicateRows_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("removed");
    QTest::newRow("rows compared trimmed, header kept") << "name,age\nAnn,3\n Ann,3\nBob,4\nname,age"
                                                        << "name,age\nAnn,3\nBob,4\nname,age" << 1;
    QTest::newRow("blank rows stay, CRLF becomes LF") << "h\r\n\r\nx\r\n\r\nx"
                                                      << "h\n\nx\n"
                                                      << 1;
    QTest::newRow("header alone") << "h"
                                  << "h\n"
                                  << 0;
    // A quoted line break belongs to its row: such rows are compared whole and written as they were.
    QTest::newRow("quoted line breaks") << "id,note\n1,\"x\r\ny\"\n1,\"x\r\ny\"\n1,\"x\r\nz\"\ny\""
                                        << "id,note\n1,\"x\r\ny\"\n1,\"x\r\nz\"\ny\"" << 1;
}

void TestTextTools::csvRemoveDuplicateRows()
{
    QFETCH(QString, csv);
    QFETCH(QString, expected);
    QFETCH(int, removed);
    const auto result = LocalTools::csvRemoveDuplicateRows(csv);
    QCOMPARE(result.text, expected);
    QCOMPARE(result.removed, removed);
}

void TestTextTools::csvToJSON_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("short row, keys sorted")
        << "name,age\nAnn" << QByteArray("[\n  {\n    \"age\": \"\",\n    \"name\": \"Ann\"\n  }\n]");
    QTest::newRow("strings only, slashes escaped, extra fields ignored")
        << "a/b,n\n1/2,007,extra\n\n"
        << QByteArray("[\n  {\n    \"a\\/b\": \"1\\/2\",\n    \"n\": \"007\"\n  }\n]");
    QTest::newRow("later column of the same name wins") << "k,k\n1,2" << QByteArray("[\n  {\n    \"k\": \"2\"\n  }\n]");
    QTest::newRow("header only") << "a,b\n" << QByteArray("[]");
    QTest::newRow("quotes and control characters escaped")
        << "q\n\"say \"\"hi\"\"\tnow\"" << QByteArray("[\n  {\n    \"q\": \"say \\\"hi\\\"\\tnow\"\n  }\n]");
    // Spreadsheets and mail clients export multi-line cells quoted: one row each, the breaks kept.
    QTest::newRow("quoted line breaks stay in their field")
        << "name,address\r\nAnn,\"1 Main St\r\nSpringfield\"\r\n\"Bob\nLee\",\"\n\"\r\n"
        << QByteArray("[\n  {\n    \"address\": \"1 Main St\\r\\nSpringfield\",\n    \"name\": \"Ann\"\n  },\n"
                      "  {\n    \"address\": \"\\n\",\n    \"name\": \"Bob\\nLee\"\n  }\n]");
    QTest::newRow("quoted line break in the header")
        << "\"first\nname\"\nAnn" << QByteArray("[\n  {\n    \"first\\nname\": \"Ann\"\n  }\n]");
}

void TestTextTools::csvToJSON()
{
    QFETCH(QString, csv);
    QFETCH(QByteArray, expected);
    QCOMPARE(LocalTools::csvToJSON(csv), expected);
}

void TestTextTools::csvToJSONEmpty()
{
    for (const QString &csv : {QString(), QStringLiteral(" \n\t\r\n")}) {
        try {
            (void)LocalTools::csvToJSON(csv);
            QFAIL("an empty CSV converted");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QStringLiteral("This CSV is empty."));
        }
    }
}

void TestTextTools::isListLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("expected");
    QTest::newRow("bullet") << "  • item" << true;
    QTest::newRow("dash") << "- item" << true;
    QTest::newRow("star") << "* item" << true;
    QTest::newRow("en dash") << "– item" << true;
    QTest::newRow("white bullet") << "◦item" << true;
    QTest::newRow("number dot") << "1. one" << true;
    QTest::newRow("number paren") << "12) twelve" << true;
    QTest::newRow("letter") << "b. bee" << true;
    QTest::newRow("four digits") << "2024. year" << false;
    QTest::newRow("two letters") << "ab. no" << false;
    QTest::newRow("no space") << "1.5 litres" << false;
    QTest::newRow("dash without space") << "-5 degrees" << false;
    QTest::newRow("plain") << "Text" << false;
}

void TestTextTools::isListLine()
{
    QFETCH(QString, line);
    QFETCH(bool, expected);
    QCOMPARE(Reflow::isListLine(line), expected);
}

void TestTextTools::reflow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("hyphenated word") << "an exam-\nple here"
                                     << "an example here";
    QTest::newRow("spaced dash") << "word -\nnext"
                                 << "word - next";
    QTest::newRow("numbered line starts a block") << "some text\n2) next\nmore"
                                                  << "some text\n\n2) next more";
    QTest::newRow("list items on consecutive lines") << "Intro text.\n- one\n- two"
                                                     << "Intro text.\n\n- one\n- two";
    QTest::newRow("short sentence end ends the paragraph")
        << "This is a long line of wrapped text that\ngoes on here.\nNew paragraph starts and it is long enough\nto "
           "wrap"
        << "This is a long line of wrapped text that goes on here.\n\nNew paragraph starts and it is long enough to "
           "wrap";
    QTest::newRow("blank lines and CRLF") << "a\r\nb\r\n\r\n\r\nc"
                                          << "a b\n\nc";
}

void TestTextTools::reflow()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Reflow::reflow(text), expected);
}

void TestTextTools::paragraphs_data()
{
    QTest::addColumn<QList<OCRLine>>("lines");
    QTest::addColumn<QString>("expected");
    // Boxes from the bottom left: a line 0.05 high at y, the next below it after `gap`.
    const auto line = [](const char *text, double y, double x = 0.1) { return OCRLine{text, QRectF(x, y, 0.5, 0.05)}; };
    QTest::newRow("none") << QList<OCRLine>{} << "";
    QTest::newRow("half a line apart: one paragraph") << QList{line("one", 0.8), line("two", 0.725)} << "one two";
    QTest::newRow("a line apart: two paragraphs") << QList{line("one", 0.8), line("two", 0.7)} << "one\n\ntwo";
    QTest::newRow("hyphenated") << QList{line("exam-", 0.8), line("ple", 0.74)} << "example";
    QTest::newRow("next column far above") << QList{line("left", 0.2), line("right", 0.8, 0.6)} << "left\n\nright";
    QTest::newRow("above the previous") << QList{line("a", 0.5), line("b", 0.54)} << "a\n\nb";
    QTest::newRow("list items") << QList{line("Shopping:", 0.8), line("• milk", 0.74), line("• bread", 0.68)}
                                << "Shopping:\n\n• milk\n• bread";
    QTest::newRow("blank skipped") << QList{line("one", 0.8), line("  ", 0.74), line("two", 0.74)} << "one two";
}

void TestTextTools::paragraphs()
{
    QFETCH(QList<OCRLine>, lines);
    QFETCH(QString, expected);
    QCOMPARE(LocalTools::paragraphs(lines), expected);
}

QTEST_GUILESS_MAIN(TestTextTools)
#include "tst_texttools.moc"
