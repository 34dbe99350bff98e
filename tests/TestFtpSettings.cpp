/*
 * Checks how ftpSettings::fromEnvironment turns the TILLVANE_FTP_* variables into a host, port,
 * user and password. Blanks around the host and port are trimmed, a missing or invalid port falls
 * back to 21, and the account fields are taken as they stand. All four variables are unset before
 * and after each test, so no row or test sees another's values. The password test also catches
 * what is logged while reading and checks that the password text never appears in it.
 */
#include "platform/ftpSettings.h"

#include "support/baseTestMain.h"
#include "support/logCatcher.h"

namespace {
const char* const variables[] = {"TILLVANE_FTP_HOST", "TILLVANE_FTP_USER", "TILLVANE_FTP_PASSWORD",
                                 "TILLVANE_FTP_PORT"};
} // namespace

class TestFtpSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The rows set only the variables they need, so a host left over from an earlier row would
        // change the expected result.
        for (const char* name : variables)
            qunsetenv(name);
    }
    // Clearing again keeps the process environment empty for any later test in the same run.
    void cleanup() { init(); }

    void readsTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<QString>("expectedHost");
        QTest::addColumn<int>("expectedPort");
        // A null QByteArray means "leave the variable unset". The test method tells this apart
        // from a value that is set but blank, as in the "blank host" row.
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QString() << 21;
        QTest::newRow("host and port") << QByteArray("ftp.example.com") << QByteArray("2121")
                                       << QStringLiteral("ftp.example.com") << 2121;
        QTest::newRow("blanks around") << QByteArray(" ftp.example.com ") << QByteArray(" 990 ")
                                       << QStringLiteral("ftp.example.com") << 990;
        // Three blanks trim to an empty host, so hasHost() is expected to be false even though the
        // variable is set.
        QTest::newRow("blank host") << QByteArray("   ") << QByteArray() << QString() << 21;
        // Port 0, 65536, "21x" and "-21" are each rejected whole, not clamped or partly parsed,
        // and 21 is used instead. The host is still kept.
        QTest::newRow("port zero") << QByteArray("h") << QByteArray("0") << QStringLiteral("h") << 21;
        QTest::newRow("port too large")
            << QByteArray("h") << QByteArray("65536") << QStringLiteral("h") << 21;
        QTest::newRow("port not a number")
            << QByteArray("h") << QByteArray("21x") << QStringLiteral("h") << 21;
        QTest::newRow("negative port") << QByteArray("h") << QByteArray("-21") << QStringLiteral("h") << 21;
    }
    void readsTheEnvironment()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, port);
        QFETCH(QString, expectedHost);
        QFETCH(int, expectedPort);
        // isNull decides here, not isEmpty, so an empty value that is set still goes into the
        // environment.
        if (!host.isNull())
            qputenv("TILLVANE_FTP_HOST", host);
        if (!port.isNull())
            qputenv("TILLVANE_FTP_PORT", port);
        const ftpSettings settings = ftpSettings::fromEnvironment();
        QCOMPARE(settings.host, expectedHost);
        QCOMPARE(int(settings.port), expectedPort);
        QCOMPARE(settings.hasHost(), !expectedHost.isEmpty());
    }

    void keepsTheAccountAsItIsAndNeverLogsThePassword()
    {
        qputenv("TILLVANE_FTP_HOST", "ftp.example.com");
        qputenv("TILLVANE_FTP_USER", "sprayer user");
        qputenv("TILLVANE_FTP_PASSWORD", " Pass word 7 ");
        // The catcher is made before fromEnvironment so that every message logged while reading is
        // caught.
        const logCatcher log;
        const ftpSettings settings = ftpSettings::fromEnvironment();
        const QStringList messages = log.lines();
        QCOMPARE(settings.user, QStringLiteral("sprayer user"));
        QCOMPARE(settings.password, QStringLiteral(" Pass word 7 ")); // blanks belong to a password
        // Requiring at least one message stops the loop below from passing trivially when nothing
        // is logged.
        QVERIFY(!messages.isEmpty());
        for (const QString& message : std::as_const(messages))
            QVERIFY2(!message.contains(QLatin1String("Pass word 7")), qPrintable(message));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestFtpSettings)
#include "TestFtpSettings.moc"
