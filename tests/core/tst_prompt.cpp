#include "core/defaultprompts.h"
#include "core/prompt.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QTest>

class TestPrompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalityAndHashCoverEveryField();
    void jsonRoundTrip();
    void jsonDecoding_data();
    void jsonDecoding();
    void firestoreFields();
    void fromFields_data();
    void fromFields();
    void defaultsAreFreshEachTime();
    void defaultTableAndIcons();
};

namespace {

Prompt sample()
{
    return Prompt{
        QStringLiteral("A1"),    QStringLiteral("Polish"), QStringLiteral("Polish it."), QStringLiteral("sparkles"), 2,
        QStringLiteral("polish")};
}

} // namespace

void TestPrompt::equalityAndHashCoverEveryField()
{
    const Prompt base = sample();
    QCOMPARE(base, sample());
    QCOMPARE(qHash(base), qHash(sample()));

    QList<Prompt> variants(6, base);
    variants[0].id = QStringLiteral("B2");
    variants[1].title += u'!';
    variants[2].instruction += u'!';
    variants[3].icon = QStringLiteral("star");
    variants[4].order = 2.5;
    variants[5].templateKey.reset();
    for (const Prompt &other : variants)
        QVERIFY(!(other == base));

    // Absent and empty template keys are different prompts, and hash apart.
    Prompt absent = base, empty = base;
    absent.templateKey.reset();
    empty.templateKey = QString();
    QVERIFY(!(absent == empty));
    QCOMPARE(QSet<Prompt>({absent, empty, absent}).size(), 2);
}

void TestPrompt::jsonRoundTrip()
{
    const Prompt withKey = sample();
    QCOMPARE(Prompt::fromJson(withKey.toJson()), withKey);

    Prompt withoutKey = sample();
    withoutKey.templateKey.reset();
    const QJsonObject json = withoutKey.toJson();
    QVERIFY(!json.contains("templateKey"));
    QCOMPARE(json.keys(), QStringList({"icon", "id", "instruction", "order", "title"}));
    QCOMPARE(Prompt::fromJson(json), withoutKey);
}

void TestPrompt::jsonDecoding_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("decodes");
    const QJsonObject full = sample().toJson();
    auto without = [&](const char *key) {
        QJsonObject copy = full;
        copy.remove(QLatin1String(key));
        return copy;
    };
    auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject copy = full;
        copy.insert(QLatin1String(key), value);
        return copy;
    };
    QTest::newRow("complete") << full << true;
    QTest::newRow("no order") << without("order") << false;
    QTest::newRow("no id") << without("id") << false;
    QTest::newRow("no icon") << without("icon") << false;
    QTest::newRow("order as text") << with("order", "3") << false;
    QTest::newRow("title as number") << with("title", 7) << false;
    QTest::newRow("no templateKey") << without("templateKey") << true;
    QTest::newRow("null templateKey") << with("templateKey", QJsonValue::Null) << true;
    QTest::newRow("numeric templateKey") << with("templateKey", 1) << false;
    QTest::newRow("extra keys ignored") << with("updatedAt", "2026-01-01") << true;
}

void TestPrompt::jsonDecoding()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, decodes);
    QCOMPARE(Prompt::fromJson(json).has_value(), decodes);
}

void TestPrompt::firestoreFields()
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QVariantMap fields = sample().firestoreFields();
    QCOMPARE(fields.keys(), QStringList({"icon", "instruction", "order", "templateKey", "title", "updatedAt"}));
    QCOMPARE(fields.value("order").typeId(), QMetaType::Double);
    QCOMPARE(fields.value("updatedAt").typeId(), QMetaType::QDateTime);
    QVERIFY(fields.value("updatedAt").toDateTime() >= before.addSecs(-1));
    QCOMPARE(Prompt::from(QStringLiteral("A1"), fields), sample());

    Prompt plain = sample();
    plain.templateKey.reset();
    QVERIFY(!plain.firestoreFields().contains("templateKey"));
}

void TestPrompt::fromFields_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<std::optional<Prompt>>("expected");
    const QString id = QStringLiteral("ID");
    auto prompt = [&](double order, const char *icon = "sparkles", std::optional<QString> key = {}) {
        return std::optional<Prompt>(Prompt{id, "T", "I", QString::fromLatin1(icon), order, key});
    };
    const QVariantMap minimal{{"title", "T"}, {"instruction", "I"}};
    auto plus = [&](const char *key, const QVariant &value) {
        QVariantMap copy = minimal;
        copy.insert(QLatin1String(key), value);
        return copy;
    };

    QTest::newRow("only title and instruction") << minimal << prompt(0);
    QTest::newRow("no instruction") << QVariantMap{{"title", "T"}} << std::optional<Prompt>();
    QTest::newRow("title not text") << QVariantMap{{"title", 5}, {"instruction", "I"}} << std::optional<Prompt>();
    QTest::newRow("integer order") << plus("order", qint64(3)) << prompt(3.0);
    QTest::newRow("double order") << plus("order", 4.5) << prompt(4.5);
    QTest::newRow("text order") << plus("order", "3") << prompt(0);
    QTest::newRow("bool order") << plus("order", true) << prompt(0);
    QTest::newRow("icon") << plus("icon", "star") << prompt(0, "star");
    QTest::newRow("icon not text") << plus("icon", 1.0) << prompt(0);
    QTest::newRow("template key") << plus("templateKey", "grammar") << prompt(0, "sparkles", "grammar");
    QTest::newRow("template key not text") << plus("templateKey", qint64(1)) << prompt(0);
}

void TestPrompt::fromFields()
{
    QFETCH(QVariantMap, fields);
    QFETCH(std::optional<Prompt>, expected);
    QCOMPARE(Prompt::from(QStringLiteral("ID"), fields), expected);
}

void TestPrompt::defaultsAreFreshEachTime()
{
    const QList<Prompt> first = DefaultPrompts::make();
    const QList<Prompt> second = DefaultPrompts::make();
    QCOMPARE(first.size(), 10);
    static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    for (qsizetype i = 0; i < first.size(); ++i) {
        QVERIFY(uuid.match(first[i].id).hasMatch());
        QVERIFY(first[i].id != second[i].id);
        Prompt sameId = second[i];
        sameId.id = first[i].id;
        QCOMPARE(sameId, first[i]);
        QCOMPARE(first[i].order, double(i));
    }
}

void TestPrompt::defaultTableAndIcons()
{
    const QList<Prompt> defaults = DefaultPrompts::make();
    QStringList keys;
    for (const Prompt &prompt : defaults) {
        keys << prompt.templateKey.value_or(QString());
        QVERIFY2(DefaultPrompts::icons().contains(prompt.icon), qPrintable(prompt.icon));
        QCOMPARE(DefaultPrompts::instruction(*prompt.templateKey), prompt.instruction);
    }
    QCOMPARE(keys,
             QStringList({"polish", "grammar", "shorter", "quick_reply", "buy_time", "professional", "friendly",
                          "summarize", "simple", "english"}));
    QCOMPARE(defaults[4].title, QStringLiteral("Buy me time"));
    QCOMPARE(defaults[4].instruction,
             QStringLiteral("Write a brief, polite reply that acknowledges this message and says I'll follow up with "
                            "a full answer soon. Don't commit to any specifics or dates."));
    QCOMPARE(DefaultPrompts::instruction(QStringLiteral("nonexistent")), std::nullopt);

    const QStringList &icons = DefaultPrompts::icons();
    QCOMPARE(icons.size(), 30);
    QCOMPARE(QSet<QString>(icons.begin(), icons.end()).size(), 30);
    QCOMPARE(icons.first(), QStringLiteral("sparkles"));
    QCOMPARE(icons.last(), QStringLiteral("star"));
}

QTEST_GUILESS_MAIN(TestPrompt)
#include "tst_prompt.moc"
