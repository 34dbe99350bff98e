#include "support/baseTestMain.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

// The stage bookkeeping of scripts/test.sh, run by bash on stand-in stages: every stage runs
// whatever failed before it, the closing line counts everything, and the exit code tells. A
// stand-in test that skips runs under ctest with the suite's own rules.
class TestTestCommand : public QObject
{
    Q_OBJECT
private:
    // What runStages hands back: the exit code and the output split into non-empty lines, stdout
    // and stderr merged.
    struct result
    {
        // Stays -1 when bash does not finish within 60 s or does not exit normally, so it never
        // matches the 0 or 1 a row expects.
        int exitCode = -1;
        QStringList lines;
    };

    // The script runs with the temporary folder given, in which the stages make their own.
    static result runStages(const QString& script, const QString& temporaryFolder, const QString& suite)
    {
        // Merged channels keep error messages from the stages in the same line list that the rows
        // search.
        QProcess bash;
        bash.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The stages make their own folders inside this one, so stages() can afterwards check that
        // nothing was left in it.
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder);
        environment.insert(QStringLiteral("SUITE"), suite);
        // The ctest rows call "$CTEST", so the command must reach the script through the
        // environment.
        environment.insert(QStringLiteral("CTEST"), QStringLiteral(TILLVANE_CTEST_COMMAND));
        bash.setProcessEnvironment(environment);
        const QString library = QStringLiteral(TILLVANE_SOURCE_DIR "/scripts/stages.sh");
        // With -c, the first argument after the command string becomes $0, so "source \"$0\""
        // loads stages.sh before the row's script runs; -u turns unset variables into errors and
        // pipefail makes a pipeline fail when any part of it fails.
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-uo"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                    QStringLiteral("source \"$0\"\n") + script, library});
        result r;
        // On a timeout no lines are read, so stages() fails with "bash printed nothing".
        if (!bash.waitForFinished(60000))
            return r;
        r.exitCode = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
        // Skipping empty parts drops the empty string after the final newline, so last() is the
        // closing line.
        r.lines = QString::fromUtf8(bash.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    // A ctest folder whose tests each run one function of the stand-in test program, under the
    // rules of the suite.
    static bool writeSuite(const QString& folder, const QStringList& functions)
    {
        // With no functions, as in most rows, the file holds only the include of the suite's
        // rules.
        QString tests = QStringLiteral("include(\"" TILLVANE_TEST_RULES "\")\n");
        for (const QString& function : functions)
            tests +=
                QStringLiteral("add_test(%1 \"" TILLVANE_STANDIN_PATH "\" %1)\n"
                               "set_tests_properties(%1 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n"
                               "tillvane_test_rules(%1)\n")
                    .arg(function);
        QFile file(folder + QStringLiteral("/CTestTestfile.cmake"));
        // A short write counts as a failure, because the byte count must equal the whole UTF-8
        // text.
        return file.open(QIODevice::WriteOnly) && file.write(tests.toUtf8()) == tests.toUtf8().size();
    }

private Q_SLOTS:
    void stages_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("mustHave");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QStringList>("standIns"); // functions of the stand-in test program in $SUITE

        // It mimics ctest's summary line, and %% gives a literal percent sign. The stages take
        // their counts from this line: two runs of it make "6 passed" in "all pass".
        const QString passing = QStringLiteral("printf '100%% tests passed, 0 tests failed out of 3\\n'");
        // One failure out of 3 plus exit 8: in its row the plain run adds 2 passed and 1 failed,
        // the asan run adds 3 passed, and the fuzz stage adds no counts, giving 5 passed and 1
        // failed.
        const QString failing =
            QStringLiteral("sh -c \"printf '67%% tests passed, 1 tests failed out of 3\\n'; "
                           "exit 8\"");
        QTest::newRow("all pass")
            << QStringLiteral("run_tests plain %1\nrun_tests asan %1\nstages_finish").arg(passing) << 0
            << QStringList{QStringLiteral("== plain"), QStringLiteral("== asan")}
            << QStringLiteral("6 passed, 0 failed, 0 skipped") << QStringList();
        QTest::newRow("a failed test run, the next stage still runs")
            << QStringLiteral(
                   "run_tests plain %1\nrun_tests asan %2\nrun_stage fuzz echo fuzzing\nstages_finish")
                   .arg(failing, passing)
            << 1
            << QStringList{QStringLiteral("== asan"), QStringLiteral("fuzzing"),
                           QStringLiteral("failed: plain (1 failed)")}
            << QStringLiteral("5 passed, 1 failed, 0 skipped") << QStringList();
        // The failed build counts as 1 failure and its plain tests never run, so only asan's 3
        // passes are counted.
        QTest::newRow("a failed build counts and skips its tests")
            << QStringLiteral("if run_stage build false; then run_tests plain %1; fi\n"
                              "run_tests asan %1\nstages_finish")
                   .arg(passing)
            << 1 << QStringList{QStringLiteral("== asan"), QStringLiteral("failed: build")}
            << QStringLiteral("3 passed, 1 failed, 0 skipped") << QStringList();
        // No summary line at all still yields one failure, and nothing is counted as passed.
        QTest::newRow("a test run that crashes before its counts")
            << QStringLiteral("run_tests plain sh -c 'echo Segmentation fault; exit 139'\nstages_finish") << 1
            << QStringList{QStringLiteral("failed: plain (no test counts)")}
            << QStringLiteral("0 passed, 1 failed, 0 skipped") << QStringList();
        // The counts say 3 passed, but exit code 2 adds 1 failure for the stage.
        QTest::newRow("counts all passed, exit code not zero")
            << QStringLiteral("run_tests plain sh -c \"%1; exit 2\"\nstages_finish").arg(passing) << 1
            << QStringList{QStringLiteral("failed: plain (exit code 2)")}
            << QStringLiteral("3 passed, 1 failed, 0 skipped") << QStringList();

        // Skips, through ctest and the stand-in test program.
        const QString suite =
            QStringLiteral("run_tests plain \"$CTEST\" --test-dir \"$SUITE\"\nstages_finish");
        QTest::newRow("a skip for the platform is counted and passes")
            << suite << 0
            << QStringList{QStringLiteral("skipped: TestCommandStandIn::skipsForThePlatform() [platform] the "
                                          "kernel refuses fanotify permission events")}
            << QStringLiteral("2 passed, 0 failed, 1 skipped")
            << QStringList{QStringLiteral("passes"), QStringLiteral("skipsForThePlatform")};
        QTest::newRow("a skip for a missing tool fails the run")
            << suite << 1
            << QStringList{QStringLiteral("skipped: TestCommandStandIn::skipsForAMissingTool() [missing] 7za "
                                          "(p7zip-full)"),
                           QStringLiteral("failed: plain (1 failed)")}
            << QStringLiteral("1 passed, 1 failed, 0 skipped")
            << QStringList{QStringLiteral("passes"), QStringLiteral("skipsForAMissingTool")};
        QTest::newRow("a skip of no kind fails the run")
            << suite << 1 << QStringList{QStringLiteral("failed: plain (1 failed)")}
            << QStringLiteral("0 passed, 1 failed, 0 skipped")
            << QStringList{QStringLiteral("skipsWithoutAKind")};
        QTest::newRow("a skip for a missing tool that ctest let pass")
            << QStringLiteral("note() { echo 'T::f() [missing] fusefat' >>\"$TILLVANE_SKIP_LOG\"; %1; }\n"
                              "run_tests plain note\nstages_finish")
                   .arg(passing)
            << 1 << QStringList{QStringLiteral("failed: plain (skipped for something missing)")}
            << QStringLiteral("3 passed, 1 failed, 0 skipped") << QStringList();

        // Temporary folders: each run has its own, which must be left empty; it goes in any case,
        // even with names that are not UTF-8.
        QTest::newRow("a test run that leaves files in its temporary folder")
            << QStringLiteral("leave() { test \"$TMPDIR\" != \"$outer\" && mkdir \"$TMPDIR/TestX-1\" &&\n"
                              "  touch \"$TMPDIR/TestX-1/$(printf 'caf\\351.LIC')\" && %1; }\n"
                              "outer=$TMPDIR\nrun_tests plain leave\nrun_tests asan %1\nstages_finish")
                   .arg(passing)
            << 1 << QStringList{QStringLiteral("failed: plain (left files in its temporary folder)")}
            << QStringLiteral("6 passed, 1 failed, 0 skipped") << QStringList();
        // The second stage only checks that it got an existing temporary folder; the first leaves
        // crash-1, which is named and fails the run, and neither stage prints counts, so 0 passed.
        QTest::newRow("a fuzz run that leaves a file in its temporary folder")
            << QStringLiteral("run_isolated_stage fuzz sh -c 'touch \"$TMPDIR/crash-1\"'\n"
                              "run_isolated_stage fuzz2 sh -c 'test -d \"$TMPDIR\"'\nstages_finish")
            << 1
            << QStringList{QStringLiteral("left in the temporary folder: crash-1"),
                           QStringLiteral("failed: fuzz (left files in its temporary folder)")}
            << QStringLiteral("0 passed, 1 failed, 0 skipped") << QStringList();
    }
    void stages()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QStringList, mustHave);
        QFETCH(QString, closing);
        QFETCH(QStringList, standIns);

        // Two separate folders: one serves as TMPDIR for the stages, the other holds the ctest
        // file.
        QTemporaryDir temporary;
        QTemporaryDir suite;
        QVERIFY(writeSuite(suite.path(), standIns));
        const result r = runStages(script, temporary.path(), suite.path());
        QVERIFY2(!r.lines.isEmpty(), "bash printed nothing");
        for (const QString& line : mustHave)
            QVERIFY2(r.lines.contains(line),
                     qPrintable(line + QStringLiteral(" missing in: ") + r.lines.join(QLatin1Char('|'))));
        // The closing line must be the very last output, not just present somewhere.
        QCOMPARE(r.lines.last(), closing);
        QCOMPARE(r.exitCode, exitCode);
        // Every stage took its temporary folder away, whatever was left in it.
        QCOMPARE(QDir(temporary.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Every skip of the tests names its kind: a plain QSKIP would pass unseen by the count.
    void everySkipNamesItsKind()
    {
        QStringList plain;
        // The pattern needs the opening parenthesis after QSKIP, so a mention of the word in a
        // comment, or this pattern's own text in this file, does not match.
        const QRegularExpression skip(QStringLiteral("\\bQSKIP\\s*\\("));
        QDirIterator sources(QStringLiteral(TILLVANE_SOURCE_DIR "/tests"), {"*.cpp", "*.h"}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            const QString path = sources.next();
            // testSkips.h is the one file left out of the scan; every other .cpp and .h under
            // tests, in subfolders too, is read.
            if (path.endsWith(QLatin1String("/support/testSkips.h")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (QString::fromUtf8(file.readAll()).contains(skip))
                plain << path;
        }
        QVERIFY2(plain.isEmpty(), qPrintable(plain.join(QLatin1Char(' '))));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestTestCommand)
#include "TestTestCommand.moc"
