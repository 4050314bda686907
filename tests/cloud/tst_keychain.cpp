#include "cloud/keychain.h"
#include "taskrunner.h"

#include <QProcess>
#include <QStandardPaths>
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
    // The Secret Service's own name of the item ("[/1]"), which a replaced item keeps and a new one does not.
    [[nodiscard]] QString itemName() const
    {
        QProcess search;
        search.start(QStringLiteral("secret-tool"),
                     {"search", "--all", "user", m_name, "server", "app.scrivlo.Scrivlo.tests"});
        search.waitForFinished(10000);
        const QString found = QString::fromUtf8(search.readAllStandardOutput());
        return found.section(u'\n', 0, 0);
    }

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
    const QString first = itemName();
    QVERIFY(runTask(m_keychain.set(QStringLiteral("second"), m_name)));
    QCOMPARE(runTask(m_keychain.get(m_name)), QStringLiteral("second"));
    // Replaced in place, never removed first: another process reading meanwhile never finds it missing.
    if (!QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) {
        QVERIFY2(first.startsWith(u'['), qPrintable(first));
        QCOMPARE(itemName(), first);
    }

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
