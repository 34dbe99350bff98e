// Prints the time from a burst of new Solvik configurations written into the "sprayer/" folder of
// an open manager to their last row, the longest stall of the event loop meanwhile (a 1 ms timer
// that cannot fire shows how long a click would wait) and the most file workers alive at once,
// as medians of several runs. "--count N" files (default 1000), "--runs R" (default 5).
#include "app/globals.h"
#include "app/startUp.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/usbManagerWidget.h"
#include "workers/fileWorkerThread.h"

#include "support/benchmarkFigures.h"
#include "support/testFolders.h"
#include "support/vrcFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using benchmarkFigures::median;

namespace {
struct figures
{
    qint64 lastRowMs = -1;
    qint64 longestStallMs = 0;
    int mostAlive = 0;
};

figures burst(int count)
{
    figures f;
    QTemporaryDir media;
    const QString root = media.path() + QStringLiteral("/STICK/");
    QDir().mkpath(root + QStringLiteral("sprayer/version"));
    selectedUsbDrivePath = root;
    auto* manager = new usbManagerWidget(nullptr);
    manager->show();
    while (fileWorkerThread::liveCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    QList<QByteArray> files;
    for (int i = 0; i < count; ++i) {
        vrcFixture::configurationFields fields;
        fields.serialValue = i;
        files << vrcFixture::configurationFile(fields);
    }
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        f.longestStallMs = std::max(f.longestStallMs, now - lastTick);
        lastTick = now;
        f.mostAlive = std::max(f.mostAlive, fileWorkerThread::liveCount());
    });
    ticker.start();
    for (int i = 0; i < count; ++i)
        testFolders::writeFile(root + QStringLiteral("sprayer/B%1.vrc").arg(i, 5, 10, QLatin1Char('0')),
                               files.at(i));
    lastTick = clock.elapsed();
    while (manager->recordCount(usbManagerWidget::ConfigurationTab) < count && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (manager->recordCount(usbManagerWidget::ConfigurationTab) == count)
        f.lastRowMs = clock.elapsed();
    ticker.stop();
    delete manager;
    waitForWorkers(60000);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    initTillvaneResources();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    currentLanguage = QStringLiteral("UK");
    recordScreenSize();
    QTemporaryDir temp;
    tillvaneTempPath = temp.path() + QLatin1Char('/');
    int count = 1000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--count")
            count = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--runs")
            runs = qMax(1, QByteArray(argv[i + 1]).toInt());
    }
    QList<qint64> lastRow, stall;
    QList<int> alive;
    for (int run = 0; run < runs; ++run) {
        const figures f = burst(count);
        if (f.lastRowMs < 0) {
            fprintf(stderr, "not every file got its row\n");
            return 1;
        }
        lastRow << f.lastRowMs;
        stall << f.longestStallMs;
        alive << f.mostAlive;
    }
    printf("A burst of %d new Solvik configurations in an open manager, medians of %d runs\n", count, runs);
    printf("  from the first file written to the last row  %7lld ms\n",
           static_cast<long long>(median(lastRow)));
    printf("  longest event-loop stall meanwhile           %7lld ms\n",
           static_cast<long long>(median(stall)));
    printf("  most file workers alive at once              %7d (of %d cores)\n", median(alive),
           QThread::idealThreadCount());
    return 0;
}
