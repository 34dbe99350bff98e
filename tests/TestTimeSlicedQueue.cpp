#include "manager/rules/timeSlicedQueue.h"

#include "support/baseTestMain.h"

#include <QElapsedTimer>

namespace {
// Work that takes its time, as a row with its table, watch and caption does.
void busyFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
    }
}
} // namespace

class TestTimeSlicedQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Other events are handled between slices, and every item runs once, in order.
    void slicesLetEventsThrough()
    {
        timeSlicedQueue queue(20);
        QList<int> ran;
        int slices = 0;
        queue.setAfterSlice([&] { ++slices; });
        for (int i = 0; i < 30; ++i)
            queue.post([&ran, i] {
                busyFor(2);
                ran << i;
            });
        QVERIFY(ran.isEmpty()); // nothing runs inside post

        // A timer that fires at every turn of the event loop sees the work part done.
        bool seenMidway = false;
        QTimer everyTurn;
        everyTurn.setInterval(0);
        connect(&everyTurn, &QTimer::timeout, this, [&] { seenMidway |= ran.size() > 0 && ran.size() < 30; });
        everyTurn.start();
        QTRY_COMPARE(ran.size(), 30);
        QVERIFY(seenMidway);
        QList<int> expected;
        for (int i = 0; i < 30; ++i)
            expected << i;
        QCOMPARE(ran, expected);
        QVERIFY(slices >= 2);
        QVERIFY(queue.isEmpty());
    }

    // An item may post more work: it runs after what was already waiting.
    void workPostedByWork()
    {
        timeSlicedQueue queue(20);
        QStringList ran;
        queue.post([&] {
            ran << QStringLiteral("first");
            queue.post([&] { ran << QStringLiteral("posted by first"); });
        });
        queue.post([&] { ran << QStringLiteral("second"); });
        QTRY_COMPARE(ran, QStringList({"first", "second", "posted by first"}));
    }

    // Items that arrive one per turn of the event loop, as rows from many workers do, share one
    // slice when the queue gathers them; without gathering each gets a slice of its own.
    void gatheredItemsShareASlice_data()
    {
        QTest::addColumn<int>("gatherMs");
        QTest::addColumn<bool>("shared");
        QTest::newRow("gathered") << 200 << true;
        QTest::newRow("not gathered") << 0 << false;
    }
    void gatheredItemsShareASlice()
    {
        QFETCH(int, gatherMs);
        QFETCH(bool, shared);
        timeSlicedQueue queue(20);
        queue.setGatherMs(gatherMs);
        int slices = 0;
        int ran = 0;
        queue.setAfterSlice([&] { ++slices; });
        int posted = 0;
        QTimer everyTurn;
        everyTurn.setInterval(0);
        connect(&everyTurn, &QTimer::timeout, this, [&] {
            if (posted < 5 && (shared || ran == posted)) {
                queue.post([&] { ++ran; });
                ++posted;
            }
        });
        everyTurn.start();
        QTRY_COMPARE(ran, 5);
        QCOMPARE(slices == 1, shared);
        if (!shared)
            QCOMPARE(slices, 5);
    }

    // A queue that goes away drops what it still holds.
    void destroyedQueueRunsNothing()
    {
        bool ran = false;
        {
            timeSlicedQueue queue(20);
            queue.post([&] { ran = true; });
        }
        bool later = false;
        QTimer::singleShot(0, this, [&] { later = true; });
        QTRY_VERIFY(later);
        QVERIFY(!ran);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestTimeSlicedQueue)
#include "TestTimeSlicedQueue.moc"
