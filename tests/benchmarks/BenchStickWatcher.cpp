// Prints what the stick watcher of an open manager costs in two bursts, as medians of several
// runs. New files: the time from the first of "--count N" new Solvik configurations (default
// 1000) written into "sprayer/" to their last row. Removed files: the time from the first of
// "--removed N" listed configurations (default 2000) removed to their last row gone, and to the
// last of those rows deleted. Both print the longest stall of the event loop meanwhile (a 1 ms
// timer that cannot fire shows how long a click would wait), the most processor time that the GUI
// thread spent in one such stall (what is left of it on an idle machine) and the most file workers
// alive at once. "--runs R" (default 5).
#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/usbManagerWidget.h"
#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"
#include "workers/fileWorkerThread.h"

#include "benchmarks/benchmarkMain.h"
#include "support/benchmarkFigures.h"
#include "support/testFolders.h"
#include "support/vrcFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

using benchmarkFigures::median;

namespace {
struct figures
{
    qint64 doneMs = -1;
    qint64 deletedMs = -1; // removed rows only
    qint64 longestStallMs = 0;
    // The most processor time that the GUI thread itself spent between two ticks: the stall
    // without the waits for a processor that a loaded machine adds.
    qint64 longestWorkMs = 0;
    int mostAlive = 0;
};

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Samples the event loop while it runs: the longest gap between ticks and the workers alive.
class loopSampler
{
public:
    explicit loopSampler(figures& into) : f(into)
    {
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            f.longestStallMs = std::max(f.longestStallMs, now - lastTick);
            lastTick = now;
            const qint64 cpu = threadCpuNs();
            f.longestWorkMs = std::max(f.longestWorkMs, (cpu - lastCpu) / 1000000);
            lastCpu = cpu;
            f.mostAlive = std::max(f.mostAlive, fileWorkerThread::liveCount());
        });
        clock.start();
        lastCpu = threadCpuNs();
        ticker.start();
    }
    // What the benchmark itself did outside the event loop (the writes, the removals) is no stall.
    void resume()
    {
        lastTick = clock.elapsed();
        lastCpu = threadCpuNs();
    }
    // Turns the event loop until done, for ten minutes at most; the time, or -1.
    qint64 turnUntil(const std::function<bool()>& done)
    {
        while (!done() && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done() ? clock.elapsed() : -1;
    }

private:
    figures& f;
    QElapsedTimer clock;
    QTimer ticker;
    qint64 lastTick = 0;
    qint64 lastCpu = 0;
};

using vrcFixture::configuration;

QString configurationPath(const QString& root, int i)
{
    return root + QStringLiteral("sprayer/B%1.vrc").arg(i, 5, 10, QLatin1Char('0'));
}

usbManagerWidget* openManager(const QString& root)
{
    selectedUsbDrivePath = root;
    auto* manager = new usbManagerWidget(nullptr);
    manager->show();
    while (fileWorkerThread::liveCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return manager;
}

void closeManager(usbManagerWidget* manager)
{
    delete manager;
    waitForWorkers(60000);
}

figures newFiles(int count)
{
    figures f;
    QTemporaryDir media;
    const QString root = media.path() + QStringLiteral("/STICK/");
    QDir().mkpath(root + QStringLiteral("sprayer/version"));
    usbManagerWidget* manager = openManager(root);
    QList<QByteArray> files;
    for (int i = 0; i < count; ++i)
        files << configuration(i);

    loopSampler loop(f);
    for (int i = 0; i < count; ++i)
        testFolders::writeFile(configurationPath(root, i), files.at(i));
    loop.resume();
    f.doneMs =
        loop.turnUntil([&] { return manager->recordCount(usbManagerWidget::ConfigurationTab) == count; });
    closeManager(manager);
    return f;
}

figures removedFiles(int count)
{
    figures f;
    QTemporaryDir media;
    const QString root = media.path() + QStringLiteral("/STICK/");
    QDir().mkpath(root + QStringLiteral("sprayer/version"));
    for (int i = 0; i < count; ++i)
        testFolders::writeFile(configurationPath(root, i), configuration(i));
    usbManagerWidget* manager = openManager(root);
    while (manager->recordCount(usbManagerWidget::ConfigurationTab) < count)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    customListView* table = manager->listView(usbManagerWidget::ConfigurationTab);
    const QPointer<configurationLineItem> lastRow = table->lineItem(count - 1);

    loopSampler loop(f);
    for (int i = 0; i < count; ++i)
        QFile::remove(configurationPath(root, i));
    loop.resume();
    f.doneMs = loop.turnUntil([&] { return manager->recordCount(usbManagerWidget::ConfigurationTab) == 0; });
    f.deletedMs = loop.turnUntil([&] { return lastRow.isNull(); });
    closeManager(manager);
    return f;
}

void print(const char* what, const QList<figures>& runs, bool deleted)
{
    QList<qint64> done, gone, stall, work;
    QList<int> alive;
    for (const figures& f : runs) {
        done << f.doneMs;
        gone << f.deletedMs;
        stall << f.longestStallMs;
        work << f.longestWorkMs;
        alive << f.mostAlive;
    }
    printf("  %-46s %7lld ms\n", what, static_cast<long long>(median(done)));
    if (deleted)
        printf("  %-46s %7lld ms\n", "to the last of those rows deleted",
               static_cast<long long>(median(gone)));
    printf("  %-46s %7lld ms\n", "longest event-loop stall meanwhile", static_cast<long long>(median(stall)));
    printf("  %-46s %7lld ms\n", "most GUI-thread processor time between ticks",
           static_cast<long long>(median(work)));
    printf("  %-46s %7d (of %d cores)\n", "most file workers alive at once", median(alive),
           QThread::idealThreadCount());
}

} // namespace

int measure(int argc, char** argv)
{
    QTemporaryDir temp;
    tillvaneTempPath = temp.path() + QLatin1Char('/');
    const int count = benchmarkMain::option(argc, argv, "--count", 1000);
    const int removed = benchmarkMain::option(argc, argv, "--removed", 2000);
    const int runs = qMax(1, benchmarkMain::option(argc, argv, "--runs", 5));
    QList<figures> added, gone;
    for (int run = 0; run < runs; ++run) {
        added << newFiles(count);
        gone << removedFiles(removed);
        if (added.last().doneMs < 0 || gone.last().doneMs < 0 || gone.last().deletedMs < 0) {
            fprintf(stderr, "not every file got its row, or lost it\n");
            return 1;
        }
    }
    printf("A burst of %d new Solvik configurations in an open manager, medians of %d runs\n", count, runs);
    print("from the first file written to the last row", added, false);
    printf("%d listed Solvik configurations removed at once, medians of %d runs\n", removed, runs);
    print("from the first removal to the last row gone", gone, true);
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QApplication, measure)
