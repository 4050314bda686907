#include "core/apperror.h"
#include "files/jsontext.h"
#include "files/localtools.h"

#include <QTest>

// JSON written again without losing a number's text, its error cases, and JSON to CSV.
class TestJsonText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatted_data();
    void formatted();
    void refused_data();
    void refused();
    void streamedInPieces();
    void toCsv_data();
    void toCsv();
};

void TestJsonText::formatted_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("pretty");
    QTest::addColumn<QByteArray>("compact");
    QTest::newRow("sorted keys, slash unescaped")
        << QByteArray(R"({"b": 1, "a": "x\/y"})") << QByteArray("{\n  \"a\": \"x/y\",\n  \"b\": 1\n}")
        << QByteArray(R"({"b":1,"a":"x/y"})");
    QTest::newRow("numbers keep their text")
        << QByteArray("[12345678901234567890, 0.1, -0e-0, 1E+300, 1.50]")
        << QByteArray("[\n  12345678901234567890,\n  0.1,\n  -0e-0,\n  1E+300,\n  1.50\n]")
        << QByteArray("[12345678901234567890,0.1,-0e-0,1E+300,1.50]");
    QTest::newRow("nested and empty") << QByteArray(R"( {"o": {"z": [], "y": {}}, "n": null, "t": true, "f": false} )")
                                      << QByteArray("{\n  \"f\": false,\n  \"n\": null,\n  \"o\": {\n    \"y\": {},\n"
                                                    "    \"z\": []\n  },\n  \"t\": true\n}")
                                      << QByteArray(R"({"o":{"z":[],"y":{}},"n":null,"t":true,"f":false})");
    QTest::newRow("duplicate key: the last value wins")
        << QByteArray(R"({"k": 1, "j": 0, "k": 2})") << QByteArray("{\n  \"j\": 0,\n  \"k\": 2\n}")
        << QByteArray(R"({"j":0,"k":2})");
    QTest::newRow("bare values") << QByteArray(" 42 ") << QByteArray("42") << QByteArray("42");
    QTest::newRow("bare string") << QByteArray(R"("a\u0041")") << QByteArray(R"("aA")") << QByteArray(R"("aA")");
    QTest::newRow("escapes written back") << QByteArray(R"(["\"\\\n\t\u0001\u0000é\u00e9\ud83d\ude00"])")
                                          << QByteArray("[\n  \"\\\"\\\\\\n\\t\\u0001\\u0000éé😀\"\n]")
                                          << QByteArray("[\"\\\"\\\\\\n\\t\\u0001\\u0000éé😀\"]");
    QTest::newRow("lone low surrogate stays an escape")
        << QByteArray(R"(["\udc00"])") << QByteArray("[\n  \"\\udc00\"\n]") << QByteArray(R"(["\udc00"])");
    QTest::newRow("keys by code point") << QByteArray(R"({"é": 1, "z": 2, "Z": 3})")
                                        << QByteArray("{\n  \"Z\": 3,\n  \"z\": 2,\n  \"é\": 1\n}")
                                        << QByteArray(R"({"é":1,"z":2,"Z":3})");
}

void TestJsonText::formatted()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, pretty);
    QFETCH(QByteArray, compact);
    QCOMPARE(LocalTools::jsonFormatted(json, true), pretty);
    QCOMPARE(LocalTools::jsonFormatted(json, false), compact);
    // Formatting is stable: its own output comes back unchanged.
    QCOMPARE(LocalTools::jsonFormatted(pretty, true), pretty);
}

void TestJsonText::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    const QString invalid = JsonText::invalidText();
    QTest::newRow("empty") << QByteArray() << invalid;
    QTest::newRow("trailing comma") << QByteArray("[1,]") << invalid;
    QTest::newRow("two values") << QByteArray("1 2") << invalid;
    QTest::newRow("NUL byte after a value") << QByteArray("[1]\0[2]", 7) << invalid;
    QTest::newRow("bad UTF-8") << QByteArray("[\"\xff\"]") << invalid;
    QTest::newRow("a character cut off at the end") << QByteArray("{\"6\xf4") << invalid;
    QTest::newRow("NaN") << QByteArray("[NaN]") << invalid;
    QTest::newRow("leading zero") << QByteArray("[01]") << invalid;
    QTest::newRow("comment") << QByteArray("[1] // no") << invalid;
    QTest::newRow("unclosed") << QByteArray(R"({"a": [1, 2)") << invalid;
    QTest::newRow("number beyond a double") << QByteArray("[1e400]") << JsonText::numberTooLargeText();
    QTest::newRow("too deep") << QByteArray(JsonText::kMaxDepth + 1, '[') + QByteArray(JsonText::kMaxDepth + 1, ']')
                              << JsonText::tooDeepText();
    QTest::newRow("deep but allowed, brackets in strings ignored")
        << QByteArray(JsonText::kMaxDepth - 1, '[') + "\"[[[[\\\"[[\"" + QByteArray(JsonText::kMaxDepth - 1, ']')
        << QString();
}

void TestJsonText::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    for (const bool pretty : {true, false}) {
        try {
            (void)LocalTools::jsonFormatted(json, pretty);
            QVERIFY2(message.isEmpty(), "accepted");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), message);
        }
    }
}

void TestJsonText::streamedInPieces()
{
    // Large enough for several pieces: the pieces together are exactly the whole output.
    QByteArray json = "[";
    for (int i = 0; i < 100000; ++i)
        json += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"name":"item \/ )"
            + QByteArray::number(i) + "\"}";
    json += ']';
    QByteArray joined;
    int pieces = 0;
    JsonText::format(json, true, [&](std::string_view piece) {
        joined.append(piece.data(), qsizetype(piece.size()));
        ++pieces;
    });
    QVERIFY(pieces > 1);
    QCOMPARE(joined, LocalTools::jsonFormatted(json, true));
    QCOMPARE(LocalTools::jsonFormatted(joined, false), LocalTools::jsonFormatted(json, false).replace("\\/", "/"));
}

void TestJsonText::toCsv_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("csv");
    QTest::newRow("columns by first appearance, each object sorted")
        << QByteArray(R"([{"b": 1, "a": 2}, {"c": 3, "a": 4}])") << QByteArray("a,b,c\n2,1,\n4,,3");
    QTest::newRow("quoting") << QByteArray(
        R"([{"x": "x, y"}, {"x": "say \"hi\""}, {"x": "two\nlines"}, {"x": "nel\u0085"}])")
                             << QByteArray("x\n\"x, y\"\n\"say \"\"hi\"\"\"\n\"two\nlines\"\n\"nel\xc2\x85\"");
    QTest::newRow("values") << QByteArray(
        R"([{"n": 12345678901234567890, "f": 0.10, "t": true, "z": null, "o": {"k": [1, "a,b"]}}])")
                            << QByteArray("f,n,o,t,z\n0.10,12345678901234567890,\"{\"\"k\"\":[1,\"\"a,b\"\"]}\",true,");
    QTest::newRow("a header name that needs quotes") << QByteArray(R"([{"a,b": 1}])") << QByteArray("\"a,b\"\n1");
    QTest::newRow("repeated key: the last value") << QByteArray(R"([{"k": 1, "k": 2}])") << QByteArray("k\n2");
    QTest::newRow("not a list") << QByteArray(R"({"a": 1})") << QByteArray();
    QTest::newRow("empty list") << QByteArray("[]") << QByteArray();
    QTest::newRow("list of numbers") << QByteArray("[{}, 1]") << QByteArray();
    QTest::newRow("invalid") << QByteArray("[{]") << QByteArray("invalid");
}

void TestJsonText::toCsv()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, csv);
    try {
        QCOMPARE(LocalTools::jsonToCSV(json), csv);
        QVERIFY(!csv.isEmpty());
    } catch (const AppError &error) {
        QCOMPARE(error.text(), csv == "invalid" ? JsonText::invalidText() : JsonText::notAListText());
    }
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
