#include "cloud/keychain.h"
#include "taskrunner.h"

#include <QTest>

using TestSupport::runTask;

// Against the real Secret Service of the private session that scripts/test starts; never the user's own.
class TestKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void absentItemReadsAsNothing();
    void writesReplaceAndRemove();
    void unicodeSurvives();

private:
    Keychain m_keychain{QStringLiteral("app.scrivlo.Scrivlo.tests")};
    const QString m_name = QStringLiteral("key.openai");
};

void TestKeychain::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SCRIVLO_TEST_SESSION"))
        QSKIP("needs the private Secret Service of scripts/test");
}

void TestKeychain::cleanup()
{
    QVERIFY(runTask(m_keychain.set(std::nullopt, m_name)));
}

void TestKeychain::absentItemReadsAsNothing()
{
    QCOMPARE(runTask(m_keychain.get(QStringLiteral("never.written"))), std::nullopt);
}

void TestKeychain::writesReplaceAndRemove()
{
    QVERIFY(runTask(m_keychain.set(QStringLiteral("first"), m_name)));
    QVERIFY(runTask(m_keychain.set(QStringLiteral("second"), m_name)));
    QCOMPARE(runTask(m_keychain.get(m_name)), QStringLiteral("second"));

    // Another client of the same service sees the same single item.
    Keychain other(QStringLiteral("app.scrivlo.Scrivlo.tests"));
    QCOMPARE(runTask(other.get(m_name)), QStringLiteral("second"));
    QCOMPARE(runTask(Keychain(QStringLiteral("app.scrivlo.Scrivlo.elsewhere")).get(m_name)), std::nullopt);

    QVERIFY(runTask(m_keychain.set(QString(), m_name)));
    QCOMPARE(runTask(m_keychain.get(m_name)), std::nullopt);
    QVERIFY(runTask(m_keychain.set(QStringLiteral("third"), m_name)));
    QVERIFY(runTask(m_keychain.set(std::nullopt, m_name)));
    QCOMPARE(runTask(m_keychain.get(m_name)), std::nullopt);
}

void TestKeychain::unicodeSurvives()
{
    const QString value = QStringLiteral("ключ-🔑-clé-鍵");
    QVERIFY(runTask(m_keychain.set(value, m_name)));
    QCOMPARE(runTask(m_keychain.get(m_name)), value);
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
