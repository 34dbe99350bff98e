#include "platform/volumeLane.h"

#include "support/baseTestMain.h"
#include "support/isolatedRun.h"
#include "support/mediaRootFixture.h"
#include "support/processCensus.h"
#include "support/stallMeter.h"
#include "support/stoppedFuseMount.h"
#include "support/testSkips.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

// A call that does not return until the test lets it: a stick that stopped answering, as the lane
// sees one. The gate outlives whatever waits on it.
struct gate
{
    std::shared_ptr<QSemaphore> semaphore = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<bool>> passed = std::make_shared<std::atomic<bool>>(false);

    auto blockedCall(int result) const
    {
        return [semaphore = semaphore, passed = passed, result] {
            semaphore->acquire();
            passed->store(true);
            return result;
        };
    }
    void open() const { semaphore->release(1000); }
};

} // namespace

class TestVolumeLane : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Delivered before the call returns, from the lane's own thread; calls placed on several lanes
    // are waited for together.
    void promptAnswers()
    {
        volumeLane lane;
        std::thread::id ranOn;
        int answer = 0;
        lane.call(
            this,
            [&ranOn] {
                ranOn = std::this_thread::get_id();
                return 42;
            },
            [&answer](int value) { answer = value; });
        QCOMPARE(answer, 42);
        QVERIFY(ranOn != std::this_thread::get_id());
        QVERIFY(lane.isIdle());
        QVERIFY(lane.isAnswering());

        volumeLane other;
        QList<int> answers;
        lane.submit(
            this, [] { return 1; }, [&answers](int value) { answers << value; });
        other.submit(
            this, [] { return 2; }, [&answers](int value) { answers << value; });
        QVERIFY(answers.isEmpty());
        volumeLane::settle();
        QCOMPARE(answers, (QList<int>{1, 2}));

        QCOMPARE(lane.ask([] { return QStringLiteral("label"); }),
                 std::optional<QString>(QStringLiteral("label")));

        // A posted call is never waited for, however idle the lane.
        lane.post(
            this, [] { return 3; }, [&answers](int value) { answers << value; });
        QCOMPARE(answers, (QList<int>{1, 2}));
        QTRY_COMPARE(answers, (QList<int>{1, 2, 3}));
    }

    // A late answer comes from the event loop after the bounded wait, and the calls queued behind
    // it are answered in their order, without a wait of their own.
    void lateAnswerKeepsTheOrder()
    {
        volumeLane lane;
        const gate slow;
        QList<int> answers;
        QElapsedTimer clock;
        clock.start();
        lane.call(this, slow.blockedCall(1), [&answers](int value) { answers << value; });
        const qint64 waited = clock.restart();
        lane.call(
            this, [] { return 2; }, [&answers](int value) { answers << value; });
        const qint64 queued = clock.elapsed();
        QVERIFY(answers.isEmpty());
        QVERIFY2(waited >= volumeLane::promptWaitMs - 1 && waited < volumeLane::promptWaitMs + 400,
                 qPrintable(QString::number(waited)));
        QVERIFY2(queued < volumeLane::promptWaitMs, qPrintable(QString::number(queued)));
        QCOMPARE(lane.ask([] { return 3; }), std::optional<int>()); // queued too, and dropped

        slow.open();
        QTRY_COMPARE(answers, (QList<int>{1, 2}));
        QTRY_VERIFY(lane.isIdle());
        QVERIFY(lane.isAnswering());
        QCOMPARE(lane.ask([] { return 4; }), std::optional<int>(4)); // idle again: waited for
    }

    // After a few seconds without an answer the lane says so, waits no more on the GUI thread, and
    // says so again when the answer comes; the event loop turns meanwhile.
    void neverAnswers()
    {
        volumeLane lane;
        const gate stuck;
        QSignalSpy notAnswering(&lane, &volumeLane::notAnswering);
        QSignalSpy answeringAgain(&lane, &volumeLane::answeringAgain);
        QList<int> answers;
        stallMeter meter;
        QElapsedTimer clock;
        clock.start();
        lane.call(this, stuck.blockedCall(1), [&answers](int value) { answers << value; });
        meter.start();
        QVERIFY(notAnswering.wait(volumeLane::notAnsweringMs + 5000));
        QVERIFY2(clock.elapsed() >= volumeLane::notAnsweringMs - 1,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!lane.isAnswering());

        clock.restart();
        lane.call(
            this, [] { return 2; }, [&answers](int value) { answers << value; });
        lane.callLong(
            this, [](const volumeLane::aliveSignal&) { return 3; },
            [&answers](int value) { answers << value; });
        QVERIFY2(clock.elapsed() < volumeLane::promptWaitMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(answers.isEmpty());

        stuck.open();
        QVERIFY(answeringAgain.wait(5000));
        QTRY_COMPARE(answers, (QList<int>{1, 2, 3}));
        QVERIFY(lane.isAnswering());
        QCOMPARE(notAnswering.count(), 1);
        const double stall = meter.stop();
        QVERIFY2(
            // Held by the stuck call, the loop would stall seconds; the bound leaves room for a
            // loaded machine.
            meter.ownStall() < 250 * processCensus::sanitizerSlowdown,
            qPrintable(
                QStringLiteral("stall %1 ms of its own, %2 ms in all").arg(meter.ownStall()).arg(stall)));
        QCOMPARE(lane.ask([] { return 4; }), std::optional<int>(4));
    }

    // A long call is never waited for, and counts as answering as long as it shows signs of life.
    void longCall()
    {
        volumeLane lane;
        QSignalSpy notAnswering(&lane, &volumeLane::notAnswering);
        const gate end;
        QList<int> answers;
        lane.callLong(
            this,
            [end](const volumeLane::aliveSignal& alive) {
                while (!end.semaphore->tryAcquire(1, 50))
                    alive();
                return 7;
            },
            [&answers](int value) { answers << value; });
        QVERIFY(answers.isEmpty());
        // Longer than a call may stay silent.
        QVERIFY(!notAnswering.wait(volumeLane::notAnsweringMs + 500));
        QVERIFY(lane.isAnswering());
        end.open();
        QTRY_COMPARE(answers, QList<int>{7});

        lane.callLong(
            this, [](const volumeLane::aliveSignal&) { return 8; },
            [&answers](int value) { answers << value; });
        QCOMPARE(answers, QList<int>{7});
        QTRY_COMPARE(answers, (QList<int>{7, 8}));
    }

    // Two sticks, one of which hangs: the other answers as if alone, and a settle over both waits
    // once.
    void oneStuckStickHoldsUpOnlyItself()
    {
        volumeLane stuckLane;
        volumeLane healthy;
        const gate stuck;
        QList<int> answers;
        stuckLane.call(this, stuck.blockedCall(1), [&answers](int value) { answers << value; });
        QCOMPARE(healthy.ask([] { return 2; }), std::optional<int>(2));

        volumeLane stuckToo;
        QElapsedTimer clock;
        clock.start();
        stuckToo.submit(this, stuck.blockedCall(3), [&answers](int value) { answers << value; });
        healthy.submit(
            this, [] { return 4; }, [&answers](int value) { answers << value; });
        volumeLane::settle();
        const qint64 settled = clock.elapsed();
        QCOMPARE(answers, QList<int>{4});
        QVERIFY2(settled < 2 * volumeLane::promptWaitMs, qPrintable(QString::number(settled)));

        stuck.open();
        QTRY_COMPARE(answers.size(), 3);
        QVERIFY(answers.contains(1) && answers.contains(3));
    }

    // The lane goes while its call is stuck: nothing waits for the call, its answer is dropped, and
    // the thread ends on its own once the call returns.
    void destroyedWithAStuckCall()
    {
        const gate stuck;
        bool delivered = false;
        auto* lane = new volumeLane;
        lane->call(this, stuck.blockedCall(1), [&delivered](int) { delivered = true; });
        lane->submit(
            this, [] { return 2; }, [&delivered](int) { delivered = true; });
        QElapsedTimer clock;
        clock.start();
        delete lane;
        QVERIFY2(clock.elapsed() < volumeLane::promptWaitMs, qPrintable(QString::number(clock.elapsed())));
        stuck.open();
        QTRY_VERIFY(stuck.passed->load());
        // A moment for an end wrongly posted to the lane that has gone (the sanitizer build would
        // also catch the thread touching it).
        QTest::qWait(50);
        QVERIFY(!delivered);

        // A context that goes takes its answer with it.
        volumeLane kept;
        auto* context = new QObject;
        kept.submit(
            context, [] { return 3; }, [&delivered](int) { delivered = true; });
        delete context;
        volumeLane::settle();
        QVERIFY(!delivered);
        QVERIFY(kept.isIdle());
    }

    // The program ends while a call is stuck in the kernel on a stick whose FUSE daemon stopped: the
    // exit neither hangs nor crashes. Run in a child with a time limit and a private mount namespace.
    void exitWithACallStuckInTheKernel()
    {
        if (!isolatedRun::isChild()) {
            const QString unavailable = mediaRootFixture::fatStickUnavailable();
            if (!unavailable.isEmpty())
                TILLVANE_SKIP(unavailable);
            // LeakSanitizer stops every thread at the exit to scan it, and a thread in a FUSE wait
            // cannot be stopped: that would hang the sanitizer's check, not the program.
            const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
            qputenv("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
            // The child leaves its stick's folder for the exit: it lies in a folder of the parent's,
            // which goes once the child, its mount namespace and its daemon have gone.
            QTemporaryDir childTemp;
            QVERIFY(childTemp.isValid());
            const QByteArray temp = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(childTemp.path()));
            QElapsedTimer clock;
            clock.start();
            const isolatedRun::result run = isolatedRun::testFunction(QTest::currentTestFunction(), 60000);
            qputenv("ASAN_OPTIONS", sanitizer);
            if (temp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", temp);
            if (!run.unavailable.isEmpty())
                TILLVANE_SKIP(run.unavailable);
            const QByteArray tail = run.output.right(4000);
            QVERIFY2(run.finished, QByteArray("the exit hung on the stuck call:\n" + tail).constData());
            const qsizetype skipped = run.output.indexOf("SKIP   : ");
            if (skipped >= 0)
                TILLVANE_SKIP(
                    QString::fromUtf8(run.output.mid(skipped, run.output.indexOf('\n', skipped) - skipped)));
            QVERIFY2(run.exitCode == 0, tail.constData());
            QVERIFY2(run.output.contains("stuck at the exit"), tail.constData());
            QVERIFY2(!run.output.contains("QThread: Destroyed"), tail.constData());
            qDebug() << "child ran for ms :" << clock.elapsed();
            return;
        }

        // Both left for the exit, stopped: removing the folder would enter the dead mount, and the
        // daemon dies with this process.
        static auto* const elsewhere = new QTemporaryDir;
        elsewhere->setAutoRemove(false);
        static auto* const dead = new stoppedFuseMount(elsewhere->filePath(QStringLiteral("dead")));
        if (!dead->isStopped())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        const QString root = dead->root();
        static bool answered = false;
        volumeLane::of(root)->call(
            this,
            [root] {
                struct stat status;
                return ::stat(root.toLocal8Bit().constData(), &status);
            },
            [](int) { answered = true; });
        QVERIFY(!answered);
        QVERIFY(volumeLane::busyCount() == 1);
        qDebug() << "stuck at the exit";
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestVolumeLane)
#include "TestVolumeLane.moc"
