#include "manager/rules/workerQueue.h"

#include "support/baseTestMain.h"

#include <QPointer>
#include <QSignalSpy>

// The queue that makes the folder checks' workers a few at a time.
class TestWorkerQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // At most the limit alive, the next made when one goes, in the order queued; a key once.
    void boundedAndInOrder()
    {
        workerQueue queue(2);
        QList<QPointer<QObject>> made;
        QStringList order;
        const auto job = [&](const QString& key) {
            return [&, key]() -> QObject* {
                order << key;
                made << new QObject;
                return made.last();
            };
        };
        QSignalSpy ended(&queue, &workerQueue::jobEnded);
        for (const char* key : {"a", "b", "c", "d"})
            QVERIFY(queue.enqueue(QString::fromLatin1(key), job(QString::fromLatin1(key))));
        QVERIFY(!queue.enqueue("c", job("c"))); // waiting already
        QVERIFY(!queue.enqueue("a", job("a"))); // alive already
        QCOMPARE(order, (QStringList{"a", "b"}));
        QCOMPARE(queue.live(), 2);
        QCOMPARE(queue.waiting(), 2);
        QVERIFY(queue.contains("d"));

        delete made.at(1);
        QCOMPARE(order, (QStringList{"a", "b", "c"}));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toString(), QStringLiteral("b"));
        QVERIFY(!queue.contains("b"));
        QVERIFY(queue.enqueue("b", job("b"))); // free again

        made.at(0)->deleteLater();
        QTRY_COMPARE(order, (QStringList{"a", "b", "c", "d"}));
        delete made.at(2);
        delete made.at(3);
        QCOMPARE(order, (QStringList{"a", "b", "c", "d", "b"}));
        delete made.at(4);
        QCOMPARE(queue.live(), 0);
        QCOMPARE(queue.waiting(), 0);
        QCOMPARE(ended.size(), 5);
    }

    // A job that makes no worker ends at once and does not hold a place.
    void jobWithoutWorker()
    {
        workerQueue queue(1);
        QSignalSpy ended(&queue, &workerQueue::jobEnded);
        QVERIFY(queue.enqueue("none", [] { return static_cast<QObject*>(nullptr); }));
        QCOMPARE(ended.size(), 1);
        QObject* worker = nullptr;
        QVERIFY(queue.enqueue("real", [&] { return worker = new QObject; }));
        QVERIFY(worker);
        QCOMPARE(queue.live(), 1);
        delete worker;
        QCOMPARE(queue.live(), 0);
    }

    // Workers that outlive their queue end nothing.
    void queueGoneFirst()
    {
        QObject* worker = nullptr;
        {
            workerQueue queue(1);
            queue.enqueue("a", [&] { return worker = new QObject; });
        }
        delete worker;
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestWorkerQueue)
#include "TestWorkerQueue.moc"
