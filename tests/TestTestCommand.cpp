#include "support/testMain.h"

#include <QProcess>

// The stage bookkeeping of scripts/test.sh, run by bash on stand-in stages: every stage runs
// whatever failed before it, the closing line counts everything, and the exit code tells.
class TestTestCommand : public QObject
{
    Q_OBJECT
private:
    struct result
    {
        int exitCode = -1;
        QStringList lines;
    };

    static result runStages(const QString& script)
    {
        QProcess bash;
        bash.setProcessChannelMode(QProcess::MergedChannels);
        const QString library = QStringLiteral(TILLVANE_SOURCE_DIR "/scripts/stages.sh");
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-uo"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                    QStringLiteral("source \"$0\"\n") + script, library});
        result r;
        if (!bash.waitForFinished(30000))
            return r;
        r.exitCode = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
        r.lines = QString::fromUtf8(bash.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

private Q_SLOTS:
    void stages_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("mustHave");
        QTest::addColumn<QString>("closing");

        const QString passing = QStringLiteral("printf '100%% tests passed, 0 tests failed out of 3\\n'");
        const QString failing =
            QStringLiteral("sh -c \"printf '67%% tests passed, 1 tests failed out of 3\\n'; "
                           "exit 8\"");
        QTest::newRow("all pass")
            << QStringLiteral("run_tests plain %1\nrun_tests asan %1\nstages_finish").arg(passing) << 0
            << QStringList{QStringLiteral("== plain"), QStringLiteral("== asan")}
            << QStringLiteral("6 passed, 0 failed");
        QTest::newRow("a failed test run, the next stage still runs")
            << QStringLiteral(
                   "run_tests plain %1\nrun_tests asan %2\nrun_stage fuzz echo fuzzing\nstages_finish")
                   .arg(failing, passing)
            << 1
            << QStringList{QStringLiteral("== asan"), QStringLiteral("fuzzing"),
                           QStringLiteral("failed: plain (1 failed)")}
            << QStringLiteral("5 passed, 1 failed");
        QTest::newRow("a failed build counts and skips its tests")
            << QStringLiteral("if run_stage build false; then run_tests plain %1; fi\n"
                              "run_tests asan %1\nstages_finish")
                   .arg(passing)
            << 1 << QStringList{QStringLiteral("== asan"), QStringLiteral("failed: build")}
            << QStringLiteral("3 passed, 1 failed");
        QTest::newRow("a test run that crashes before its counts")
            << QStringLiteral("run_tests plain sh -c 'echo Segmentation fault; exit 139'\nstages_finish") << 1
            << QStringList{QStringLiteral("failed: plain (no test counts)")}
            << QStringLiteral("0 passed, 1 failed");
        QTest::newRow("counts all passed, exit code not zero")
            << QStringLiteral("run_tests plain sh -c \"%1; exit 2\"\nstages_finish").arg(passing) << 1
            << QStringList{QStringLiteral("failed: plain (exit code 2)")}
            << QStringLiteral("3 passed, 1 failed");
    }
    void stages()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QStringList, mustHave);
        QFETCH(QString, closing);

        const result r = runStages(script);
        QVERIFY2(!r.lines.isEmpty(), "bash printed nothing");
        for (const QString& line : mustHave)
            QVERIFY2(r.lines.contains(line),
                     qPrintable(line + QStringLiteral(" missing in: ") + r.lines.join(QLatin1Char('|'))));
        QCOMPARE(r.lines.last(), closing);
        QCOMPARE(r.exitCode, exitCode);
    }
};

TILLVANE_TEST_MAIN(TestTestCommand)
#include "TestTestCommand.moc"
