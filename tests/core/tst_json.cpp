#include "core/json.h"

#include <QJsonDocument>
#include <QTest>

// Fields are accepted only in the expected shape; integers are exact 64-bit values.
class TestJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integer_data();
    void integer();
    void shapes();
};

void TestJson::integer_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<qint64>>("expected");
    using Int = std::optional<qint64>;
    QTest::newRow("plain") << QByteArray(R"({"n": 42})") << Int(42);
    QTest::newRow("negative") << QByteArray(R"({"n": -7})") << Int(-7);
    QTest::newRow("beyond double precision") << QByteArray(R"({"n": 9007199254740993})") << Int(9007199254740993LL);
    QTest::newRow("integral double") << QByteArray(R"({"n": 3.0})") << Int(3);
    QTest::newRow("exponent") << QByteArray(R"({"n": 1e3})") << Int(1000);
    QTest::newRow("fraction") << QByteArray(R"({"n": 3.5})") << Int();
    QTest::newRow("too large") << QByteArray(R"({"n": 1e30})") << Int();
    QTest::newRow("string digits") << QByteArray(R"({"n": "42"})") << Int();
    QTest::newRow("boolean") << QByteArray(R"({"n": true})") << Int();
    QTest::newRow("null") << QByteArray(R"({"n": null})") << Int();
    QTest::newRow("missing") << QByteArray(R"({})") << Int();
}

void TestJson::integer()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(Json::integer(QJsonDocument::fromJson(json).object(), u"n"), expected);
}

void TestJson::shapes()
{
    const QJsonObject object
        = QJsonDocument::fromJson(R"({"s": "text", "b": false, "o": {"k": 1}, "a": [1], "d": 2.5})").object();
    QCOMPARE(Json::string(object, u"s"), QStringLiteral("text"));
    QCOMPARE(Json::string(object, u"b"), std::nullopt);
    QCOMPARE(Json::boolean(object, u"b"), false);
    QCOMPARE(Json::boolean(object, u"s"), std::nullopt);
    QVERIFY(Json::object(object, u"o").has_value());
    QVERIFY(!Json::object(object, u"a").has_value());
    QCOMPARE(Json::array(object, u"a")->size(), 1);
    QCOMPARE(Json::number(object, u"d"), 2.5);
    QCOMPARE(Json::number(object, u"s"), std::nullopt);
    QCOMPARE(Json::objectOrEmpty(QJsonValue(QJsonArray{1})), QJsonObject{});
    QCOMPARE(Json::objectOrEmpty(std::nullopt), QJsonObject{});
    QCOMPARE(Json::objectOrEmpty(QJsonValue(object)), object);
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
