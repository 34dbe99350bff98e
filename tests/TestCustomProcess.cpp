#include "app/customProcess.h"

#include "support/baseTestMain.h"
#include "support/processCensus.h"
#include "support/stallMeter.h"

#include <QPointer>

class TestCustomProcess : public QObject
{
    Q_OBJECT
private:
    static constexpr qint64 floodBytes = 100 * 1024 * 1024;
    static constexpr const char* floodLine = "WARNING: a line of the archiver, said for every member again";

private Q_SLOTS:
    void reports_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("commandFlag");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("0, silent, flag") << "exit 0" << true << 0 << "";
        QTest::newRow("2, silent, flag") << "exit 2" << true << 2 << "";
        QTest::newRow("2, output, flag") << "printf 'some output'; exit 2" << true << 2 << "some output";
        QTest::newRow("0, output, no flag") << "printf done" << false << 0 << "done";
        QTest::newRow("2, silent, no flag") << "exit 2" << false << 2 << "";
        QTest::newRow("output cut at zero byte") << "printf 'ab\\000cd'" << true << 0 << "ab";
    }
    void reports()
    {
        QFETCH(QString, script);
        QFETCH(bool, commandFlag);
        QFETCH(int, exitCode);
        QFETCH(QString, output);

        const QString command = "/bin/sh -c \"" + script + "\"";
        QPointer<customProcess> runner =
            new customProcess("/bin/sh", {"-c", script}, command, commandFlag, false);
        QStringList order;
        connect(runner, &customProcess::processExited, this, [&] { order << "exited"; });
        connect(runner, &customProcess::processExitCodeAndCMD, this, [&](int code, const QString& cmd) {
            order << QStringLiteral("codeAndCmd %1 %2").arg(code).arg(cmd);
        });
        connect(runner, &customProcess::processExitCode, this,
                [&](int code) { order << QStringLiteral("code %1").arg(code); });
        connect(runner, &customProcess::processExitString, this,
                [&](const QString& text) { order << "out " + text; });

        QTRY_VERIFY(!order.isEmpty());
        QStringList expected{"exited", commandFlag
                                           ? QStringLiteral("codeAndCmd %1 %2").arg(exitCode).arg(command)
                                           : QStringLiteral("code %1").arg(exitCode)};
        if (!output.isEmpty())
            expected << "out " + output;
        QCOMPARE(order, expected);
        QTRY_VERIFY(runner.isNull()); // deleted once control is back in the event loop
    }

    // Awkward names reach the program as one argument each, unchanged.
    void argumentsPassUnchanged()
    {
        const QStringList names{"a name with blanks.qmf", "quote\"inside.vrc", "-leading-dash.quf",
                                "$(touch x)"};
        QStringList args{"-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done", "sh"};
        args << names;
        auto* runner = new customProcess("/bin/sh", args, "echo names", true, false);
        QSignalSpy output(runner, &customProcess::processExitString);
        QVERIFY(output.wait(10000));
        QCOMPARE(output.first().first().toString(), "[" + names.join("][") + "]");
    }

    void commandLineForm()
    {
        auto* runner = new customProcess("/bin/sh -c \"exit 3\"", true, false);
        QSignalSpy spy(runner, &customProcess::processExitCodeAndCMD);
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.first().at(0).toInt(), 3);
        QCOMPARE(spy.first().at(1).toString(), QStringLiteral("/bin/sh -c \"exit 3\""));
    }

    // A program that cannot start gives no exit report and the runner stays.
    void missingProgram()
    {
        QPointer<customProcess> runner =
            new customProcess("/no/such/program", {"x"}, "/no/such/program x", true, false);
        QSignalSpy exited(runner.data(), &customProcess::processExited);
        QSignalSpy codeAndCmd(runner.data(), &customProcess::processExitCodeAndCMD);
        QSignalSpy code(runner.data(), &customProcess::processExitCode);
        auto* process = runner->findChild<QProcess*>();
        QVERIFY(process);
        QTRY_COMPARE(process->error(), QProcess::FailedToStart);
        QTRY_COMPARE(process->state(), QProcess::NotRunning);
        // Whatever the failed start still had queued (a finish, a deferred deletion) is delivered.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(exited.count(), 0);
        QCOMPARE(codeAndCmd.count(), 0);
        QCOMPARE(code.count(), 0);
        QVERIFY(!runner.isNull());
        delete runner.data();
    }

    // A program that floods both channels costs no memory (its stall is reported): the report carries the
    // standard output's last outputLimit bytes, or what came before its first zero byte.
    void floodedOutput_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("expected"); // "tail": the flood's own last bytes
        const QByteArray flood = QByteArray::number(floodBytes);
        QTest::newRow("both channels")
            << "yes '" + QString::fromLatin1(floodLine) + "' | head -c " + flood + " >&2 & yes '" +
                   QString::fromLatin1(floodLine) + "' | head -c " + flood + "; wait; printf END"
            << QByteArray("tail");
        QTest::newRow("zero byte first")
            << "printf 'head\\000'; yes '" + QString::fromLatin1(floodLine) + "' | head -c " + flood
            << QByteArray("head");
        QTest::newRow("error channel only")
            << "yes '" + QString::fromLatin1(floodLine) + "' | head -c " + flood + " >&2; printf done"
            << QByteArray("done");
    }
    void floodedOutput()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, expected);
        if (expected == "tail") {
            // The repeated line cut at the flood's size, then "END": its last outputLimit bytes.
            const QByteArray line = QByteArray(floodLine) + '\n';
            expected.clear();
            for (qint64 i = floodBytes - (customProcess::outputLimit - 3); i < floodBytes; ++i)
                expected += line.at(i % line.size());
            expected += "END";
        }
        QVERIFY(processCensus::resetPeakResident());
        const qint64 before = processCensus::peakResidentBytes();
        stallMeter stalls;
        stalls.start();
        auto* runner = new customProcess("/bin/sh", {"-c", script}, "flood", true, false);
        QSignalSpy output(runner, &customProcess::processExitString);
        QSignalSpy ended(runner, &customProcess::processExitCodeAndCMD);
        QVERIFY(ended.wait(60000));
        const double longestStall = stalls.stop();
        const qint64 growth = processCensus::peakResidentBytes() - before;
        qInfo("%lld MB on each channel: peak resident growth %.1f MB, longest stall %.1f ms",
              floodBytes >> 20, growth / 1048576.0, longestStall);
        QCOMPARE(output.size(), 1);
        QCOMPARE(output.first().first().toString().toLatin1(), expected);
        // Held whole, the flood alone would take twice its size.
        QVERIFY2(growth < floodBytes / 2 + processCensus::sanitizerMemoryBytes,
                 qPrintable(QString::number(growth)));
        // The stall is a figure, not a bound: on a loaded machine it measures the machine.
    }

    // A program tied to the runner runs in a process group of its own: stop() ends it with what it
    // started, and the end is reported as any other.
    void stopEndsTheWholeGroup()
    {
        auto* runner = new customProcess("/bin/sh", {"-c", "sleep 3600 & sleep 3600; wait"}, "group", true,
                                         false, nullptr, customProcess::lifetime::tiedToProgram);
        QSignalSpy ended(runner, &customProcess::processExitCodeAndCMD);
        const qint64 group = runner->processId();
        QVERIFY(group > 0);
        QTRY_COMPARE(processCensus::liveInGroup(group).size(), 3);
        runner->stop();
        QVERIFY(ended.wait(10000));
        QVERIFY(runner->crashed());
        QTRY_COMPARE(processCensus::liveInGroup(group).size(), 0);
    }

    // Deleted while its program runs, a runner stops the program and what it started, and
    // reports nothing: no process outlives it.
    void deletedWhileRunning()
    {
        QPointer<customProcess> runner =
            new customProcess("/bin/sh", {"-c", "sleep 3600 & exec sleep 3600"}, "deleted", true, false,
                              nullptr, customProcess::lifetime::tiedToProgram);
        QSignalSpy exited(runner.data(), &customProcess::processExited);
        const qint64 group = runner->processId();
        QTRY_COMPARE(processCensus::liveInGroup(group).size(), 2);
        const QList<processCensus::process> started = processCensus::liveInGroup(group);
        delete runner.data();
        QTRY_COMPARE_WITH_TIMEOUT(processCensus::stillAlive(started).size(), 0, 2000);
        QCOMPARE(exited.count(), 0);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestCustomProcess)
#include "TestCustomProcess.moc"
