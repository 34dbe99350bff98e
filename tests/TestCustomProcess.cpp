#include "app/customProcess.h"

#include "support/testMain.h"

#include <QPointer>

class TestCustomProcess : public QObject
{
    Q_OBJECT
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
};

TILLVANE_TEST_MAIN(TestCustomProcess)
#include "TestCustomProcess.moc"
