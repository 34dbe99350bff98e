#include "manager/usbManagerWidget.h"

#include "manager/customTabWidget.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/multiButtonContainer.h"
#include "workers/fileWorkerThread.h"

#include "support/fileReadGate.h"
#include "support/isolatedRun.h"
#include "support/logCatcher.h"
#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/mediaRootFixture.h"
#include "support/stickFixture.h"
#include "support/stoppedFuseMount.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/vrcFixture.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

using managerTesting::newRowNames;

namespace {
using vrcFixture::configuration;

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The cells that a tab's row builder makes of the record.
QStringList cellsOf(const configurationFileInfoStruct& r)
{
    return {r.deviceType, fileNameOf(r.configurationFilePath), r.serialNumber,
            r.exportDate.toString(QStringLiteral("dd/MM/yyyy - hh:mm"))};
}
QStringList cellsOf(const updateFileInfoStruct& r)
{
    return {r.deviceType, r.fullVersionName};
}
QStringList cellsOf(const qmfFileInfoStruct& r)
{
    return {r.serialNumber};
}
QStringList cellsOf(const QFileInfo& shp)
{
    return {shp.fileName()};
}

// Record i is row i: its cells, its index, its place and its stripe.
template <typename Record> bool inStep(const QList<Record>& records, const customListView* table)
{
    if (table->lineCount() != records.size())
        return false;
    for (int i = 0; i < table->lineCount(); ++i) {
        const configurationLineItem* row = table->lineItem(i);
        const QStringList expected = cellsOf(records.at(i));
        if (row->getTexts().mid(0, expected.size()) != expected || row->getIndex() != i ||
            row->pos() != QPointF(0, 17 * (i + 1)) ||
            row->getRowColour() != (i % 2 == 0 ? QColor(255, 255, 255) : QColor(245, 245, 245)))
            return false;
    }
    return true;
}

template <typename Record> QStringList namesOf(const QList<Record>& records)
{
    QStringList names;
    for (const Record& record : records)
        names << fileNameOf(recordPath(record));
    names.sort();
    return names;
}
} // namespace

// Bursts of outside changes in the real manager, with real notices: many files that come or go
// at once are handled together, and every row, record, watch, caption and selection stays right.
class TestManagerBursts : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    QString root;
    stickFixture* stick = nullptr;
    usbManagerWidget* manager = nullptr;

    void openManager()
    {
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
        manager->tabs()->setCurrentIndex(usbManagerWidget::QmfTab);
    }

    bool allInStep() const
    {
        return inStep(manager->configurationRecords(),
                      manager->listView(usbManagerWidget::ConfigurationTab)) &&
               inStep(manager->updateRecords(), manager->listView(usbManagerWidget::UpdateTab)) &&
               inStep(manager->qmfRecords(), manager->listView(usbManagerWidget::QmfTab)) &&
               inStep(manager->shpRecords(), manager->listView(usbManagerWidget::ShpTab)) &&
               inStep(manager->localizedSprayingRecords(),
                      manager->listView(usbManagerWidget::LocalizedSprayingTab));
    }

    QString captionCount(int tab) const
    {
        return manager->tabs()->tabText(tab).section(QLatin1Char('\n'), -1);
    }

    static QString configurationName(int i)
    {
        return QStringLiteral("sprayer/B%1.vrc").arg(i, 4, 10, QLatin1Char('0'));
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<managerStickFixture>();
        const QString unavailable = fixture->useStick(QStringLiteral("STICK"));
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        root = fixture->root;
        stick = fixture->stick.get();
    }

    void cleanup()
    {
        manager = nullptr;
        stick = nullptr;
        fixture->manager.reset();
        QTRY_COMPARE_WITH_TIMEOUT(fileWorkerThread::liveCount(), 0, 30000);
        fixture.reset();
    }

    // One read that takes files of four tabs and a licence: every row goes, the captions count
    // what is left, the selection stays where no row went and goes where one did.
    void removalsOfSeveralTabsInOneBatch()
    {
        QVERIFY(stick->fillMany(8, 6, 6));
        for (int i = 0; i < 4; ++i)
            QVERIFY(stick->addShapeSet(QStringLiteral("shape/S%1.shp").arg(i)));
        for (const char* licence : {"A.LIC", "B.LIC", "C.LIC"})
            QVERIFY(stick->addFile(QString::fromLatin1(licence), "l"));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 8);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 6);
        QCOMPARE(manager->recordCount(usbManagerWidget::QmfTab), 6);
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 4);
        customListView* jobs = manager->listView(usbManagerWidget::QmfTab);
        QTest::mouseClick(jobs->getRowsView()->viewport(), Qt::LeftButton, {}, QPoint(60, 17 * 4 + 8));
        QCOMPARE(manager->selectedIndex(usbManagerWidget::QmfTab), 4);
        const QString selectedJob = manager->qmfRecords().at(4).filePath;

        QStringList gone = {manager->configurationRecords().at(0).configurationFilePath,
                            manager->configurationRecords().at(3).configurationFilePath,
                            manager->configurationRecords().at(7).configurationFilePath,
                            manager->updateRecords().at(2).filePath,
                            manager->shpRecords().at(1).absoluteFilePath(),
                            manager->shpRecords().at(3).absoluteFilePath(),
                            root + "B.LIC"};
        QSignalSpy batches(manager->watcher(), &stickWatcher::filesChanged);
        for (const QString& path : std::as_const(gone))
            QVERIFY(QFile::remove(path));
        QTRY_COMPARE(manager->licenceFiles().size(), 2);
        QCOMPARE(batches.size(), 1);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 5);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 5);
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 2);
        QVERIFY(allInStep());
        QCOMPARE(captionCount(usbManagerWidget::ConfigurationTab), QStringLiteral("5 files"));
        QCOMPARE(captionCount(usbManagerWidget::UpdateTab), QStringLiteral("5 files"));
        QCOMPARE(captionCount(usbManagerWidget::ShpTab), QStringLiteral("2 files"));
        QCOMPARE(manager->licenceLabel()->text(), QStringLiteral("2 license files on the USB key"));
        for (const QString& path : std::as_const(gone))
            QVERIFY(!manager->watcher()->files().contains(path));
        // No row of the job collections went: the selection and its buttons stay.
        QCOMPARE(manager->selectedIndex(usbManagerWidget::QmfTab), 4);
        QVERIFY(jobs->lineItem(4)->isRowSelected());
        QCOMPARE(manager->addDeleteButton()->multiButton->getState(), 0);

        // Another job collection and the last licence but one: the selection goes with its tab's row.
        gone = {manager->qmfRecords().at(1).filePath, root + "A.LIC",
                manager->shpRecords().at(0).absoluteFilePath()};
        for (const QString& path : std::as_const(gone))
            QVERIFY(QFile::remove(path));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::QmfTab), 5);
        QTRY_COMPARE(manager->licenceFiles().size(), 1);
        QCOMPARE(batches.size(), 2);
        QCOMPARE(manager->selectedIndex(usbManagerWidget::QmfTab), -1);
        for (int i = 0; i < jobs->lineCount(); ++i)
            QVERIFY(!jobs->lineItem(i)->isRowSelected());
        QCOMPARE(manager->addDeleteButton()->multiButton->getState(), 1);
        QVERIFY(manager->qmfRecords().at(3).filePath == selectedJob);
        QVERIFY(allInStep());
        QCOMPARE(captionCount(usbManagerWidget::QmfTab), QStringLiteral("5 files"));
        QCOMPARE(captionCount(usbManagerWidget::ShpTab), QStringLiteral("1 file"));
        QCOMPARE(manager->licenceLabel()->text(), QStringLiteral("1 license file on the USB key"));
    }

    // Scattered rows of a long table, the first and the last among them, go in one batch: the
    // rows left close up in order, each beside its record, and a click reaches the right one.
    void rowsAndRecordsInStepAfterABatchRemoval()
    {
        for (int i = 0; i < 30; ++i)
            QVERIFY(stick->addFile(configurationName(i), configuration(i)));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 30);
        QStringList left = namesOf(manager->configurationRecords());
        QStringList gone;
        for (int i = 0; i < 30; i += 3)
            gone << manager->configurationRecords().at(i).configurationFilePath;
        gone << manager->configurationRecords().last().configurationFilePath;
        for (const QString& path : std::as_const(gone)) {
            QVERIFY(QFile::remove(path));
            left.removeOne(fileNameOf(path));
        }
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 19);
        QCOMPARE(namesOf(manager->configurationRecords()), left);
        QVERIFY(allInStep());
        QCOMPARE(manager->watcher()->fileCount(), 19);

        manager->tabs()->setCurrentIndex(usbManagerWidget::ConfigurationTab);
        customListView* table = manager->listView(usbManagerWidget::ConfigurationTab);
        QTest::mouseClick(table->getRowsView()->viewport(), Qt::LeftButton, {}, QPoint(60, 17 * 5 + 8));
        QCOMPARE(manager->selectedIndex(usbManagerWidget::ConfigurationTab), 5);
        QCOMPARE(table->lineItem(5)->getTexts().at(1),
                 fileNameOf(manager->configurationRecords().at(5).configurationFilePath));
    }

    // A listed file removed and written again within one read loses its row and gets a new one,
    // marked new, with what the new file holds; the others stay as they were.
    void fileRemovedAndMadeAgainInOneBatch()
    {
        QVERIFY(stick->addFile(QStringLiteral("sprayer/X.vrc"), configuration(1)));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/Y.vrc"), configuration(2)));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        QSignalSpy batches(manager->watcher(), &stickWatcher::filesChanged);
        QVERIFY(QFile::remove(root + "sprayer/X.vrc"));
        QVERIFY(testFolders::writeFile(root + "sprayer/X.vrc", configuration(9)));
        QVERIFY(batches.wait());
        QCOMPARE(batches.first().first().toStringList(), QStringList{root + "sprayer/X.vrc"});
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);

        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 2, 20000);
        QTRY_VERIFY(managerTesting::idle(manager));
        QCOMPARE(namesOf(manager->configurationRecords()), QStringList({"X.vrc", "Y.vrc"}));
        QCOMPARE(manager->configurationRecords().last().serialNumber, QStringLiteral("80005129"));
        QCOMPARE(newRowNames(manager->listView(usbManagerWidget::ConfigurationTab)), QStringList{"X.vrc"});
        QVERIFY(allInStep());
        QVERIFY(manager->watcher()->files().contains(root + "sprayer/X.vrc"));
    }

    // Notified twice in one batch (written, then removed; or told twice over): the file's row goes
    // once, and no other row with it.
    void fileNotifiedTwiceInOneBatch()
    {
        for (const char* name : {"A", "B", "C", "D", "E"})
            QVERIFY(
                stick->addFile(QStringLiteral("sprayer/%1.vrc").arg(QLatin1String(name)), configuration(1)));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 5);
        const QString b = root + "sprayer/B.vrc";
        QVERIFY(stick->addFile(QStringLiteral("sprayer/B.vrc"), "changed"));
        QVERIFY(QFile::remove(b));
        QVERIFY(QFile::remove(root + "sprayer/D.vrc"));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 3);
        QCOMPARE(namesOf(manager->configurationRecords()), QStringList({"A.vrc", "C.vrc", "E.vrc"}));
        QVERIFY(allInStep());

        const QString c = root + "sprayer/C.vrc";
        manager->displayFileChanges({c, c, c});
        QCOMPARE(namesOf(manager->configurationRecords()), QStringList({"A.vrc", "E.vrc"}));
        QVERIFY(allInStep());
        QCOMPARE(captionCount(usbManagerWidget::ConfigurationTab), QStringLiteral("2 files"));
        manager->displayFileChange(c);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
    }

    // A burst in which some files fail the checks, or are no file for the check at all: the sound
    // ones get their rows, the others none; a failed one that is written again whole gets its row.
    void burstWithFilesThatFailTheChecks()
    {
        openManager();
        stickFixture away;
        QVERIFY(away.addConfiguration(QStringLiteral("C.vrc")));
        for (int i = 0; i < 40; ++i)
            QVERIFY(testFolders::writeFile(root + configurationName(i), configuration(i)));
        const QByteArray whole = configuration(77);
        QVERIFY(testFolders::writeFile(root + "sprayer/CUT.vrc", whole.left(20)));
        QVERIFY(testFolders::writeFile(root + "sprayer/EMPTY.vrc"));
        vrcFixture::configurationFields badDate;
        badDate.month = 13;
        QVERIFY(vrcFixture::writeConfigurationFile(root + "sprayer/BADDATE.vrc", badDate));
        QVERIFY(testFolders::writeFile(root + "sprayer/SHOUT.VRC", configuration(78)));
        QVERIFY(QDir().mkpath(root + "sprayer/FOLDER.vrc"));
        QVERIFY(stick->addLink(QStringLiteral("sprayer/LINK.vrc"), away.path(QStringLiteral("C.vrc"))));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 40, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager), 30000);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 40);
        QCOMPARE(newRowNames(manager->listView(usbManagerWidget::ConfigurationTab)).size(), 40);
        for (const QString& name : namesOf(manager->configurationRecords()))
            QVERIFY2(name.startsWith(QLatin1Char('B')), qPrintable(name));
        QVERIFY(allInStep());

        QVERIFY(testFolders::writeFile(root + "sprayer/CUT.vrc", whole));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 41, 20000);
        QTRY_VERIFY(managerTesting::idle(manager));
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 41);
        QVERIFY(namesOf(manager->configurationRecords()).contains(QStringLiteral("CUT.vrc")));
        QCOMPARE(captionCount(usbManagerWidget::ConfigurationTab), QStringLiteral("41 files"));
    }

    // New files while the listing still reports: the check waits for the listing, then takes up
    // only the new files, each once and marked new.
    void burstWhileTheListingReports()
    {
        const int listed = 3000;
        const int added = 300;
        for (int i = 0; i < listed; ++i)
            QVERIFY(stick->addFile(configurationName(i), configuration(i)));
        const logCatcher log;
        fixture->manager = managerTesting::open(root);
        manager = fixture->manager.get();
        manager->tabs()->setCurrentIndex(usbManagerWidget::QmfTab);
        // The listing's worker has listed the folder once its first rows come; the loop turns in
        // small steps, so that most rows are still to come.
        const QDeadlineTimer deadline(30000);
        while (manager->recordCount(usbManagerWidget::ConfigurationTab) == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY2(manager->recordCount(usbManagerWidget::ConfigurationTab) < listed,
                 "the listing ended first");
        QStringList newNames;
        for (int i = listed; i < listed + added; ++i) {
            QVERIFY(testFolders::writeFile(root + configurationName(i), configuration(i)));
            newNames << fileNameOf(configurationName(i));
        }
        manager->checkConfigurationFolder();
        QVERIFY(log.has({"the listing still reports", "sprayer/"}));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), listed + added,
                                  60000);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager), 30000);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), listed + added);
        const QStringList names = namesOf(manager->configurationRecords());
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), listed + added);
        QCOMPARE(newRowNames(manager->listView(usbManagerWidget::ConfigurationTab)), newNames);
        QCOMPARE(manager->watcher()->fileCount(), listed + added);
        QCOMPARE(captionCount(usbManagerWidget::ConfigurationTab),
                 QStringLiteral("%1 files").arg(listed + added));
    }

    // A check compares the folder with the rows as they were when it began: a listed file renamed
    // meanwhile is found under its new name, but its row is not doubled.
    void renamedWhileTheCheckRuns()
    {
        QVERIFY(stick->addFile(QStringLiteral("sprayer/A.vrc"), configuration(1)));
        openManager();
        QVERIFY(testFolders::writeFile(root + "sprayer/N.vrc", configuration(2)));
        manager->checkConfigurationFolder(); // its worker starts 100 ms later
        configurationFileInfoStruct renamed = manager->configurationRecords().first();
        renamed.configurationFilePath = root + "sprayer/B.vrc";
        manager->handleEditConfigurationName(0, root + "sprayer/A.vrc", renamed);
        QVERIFY(QFile::exists(root + "sprayer/B.vrc"));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager), 20000);
        QCOMPARE(namesOf(manager->configurationRecords()), QStringList({"B.vrc", "N.vrc"}));
        QCOMPARE(newRowNames(manager->listView(usbManagerWidget::ConfigurationTab)), QStringList{"N.vrc"});
        QVERIFY(allInStep());
    }

    // A new file that goes while its check reads it gets no row: nothing would ever remove it.
    void fileGoneWhileRead()
    {
        openManager();
        const QString gone = root + "sprayer/GONE.vrc";
        QVERIFY(testFolders::writeFile(gone, configuration(3)));
        fileReadGate gate(gone, 1, [&gone] { QFile::remove(gone); });
        if (!gate.unavailable().isEmpty())
            QFAIL(qPrintable(gate.unavailable()));
        QTRY_VERIFY_WITH_TIMEOUT(gate.actionRan(), 20000);
        QVERIFY(!QFile::exists(gone));
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager), 20000);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 0);
        QCOMPARE(manager->watcher()->fileCount(), 0);
    }

    // A stick that stops answering while its folder is checked: the check waits in its worker,
    // and the window goes on. Run in a child with a time limit, so that a regression fails
    // instead of hanging the run.
    void checkOfAStickThatStopsAnswering()
    {
        if (!isolatedRun::isChild()) {
            const QString unavailable = mediaRootFixture::fatStickUnavailable();
            if (!unavailable.isEmpty())
                QFAIL(qPrintable(unavailable));
            const isolatedRun::result run = isolatedRun::testFunction(QTest::currentTestFunction(), 60000);
            if (!run.unavailable.isEmpty())
                QFAIL(qPrintable(run.unavailable));
            const QByteArray tail = run.output.right(4000);
            QVERIFY2(run.finished, QByteArray("the window hung on the stopped stick:\n" + tail).constData());
            QVERIFY2(run.exitCode == 0 &&
                         run.output.contains("PASS   : TestManagerBursts::checkOfAStickThatStopsAnswering"),
                     tail.constData());
            return;
        }

        QTemporaryDir elsewhere;
        auto fat = std::make_unique<stoppedFuseMount>(elsewhere.filePath(QStringLiteral("STICK")), false);
        QVERIFY(fat->isAnswering());
        root = fat->root();
        fixture->root = root;
        QVERIFY(testFolders::writeFile(root + "sprayer/A.vrc", configuration(1)));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);
        QVERIFY(fat->stop());

        manager->checkConfigurationFolder();
        QTimer ticker;
        QSignalSpy ticks(&ticker, &QTimer::timeout);
        ticker.start(20);
        QTRY_VERIFY(ticks.size() >= 20);
        QCOMPARE(fileWorkerThread::liveCount(), 1); // the check, held by the stick
        manager = nullptr;
        fixture->manager.reset();
        fat.reset(); // answers again, and goes
        QTRY_COMPARE_WITH_TIMEOUT(fileWorkerThread::liveCount(), 0, 20000);
    }
};

TILLVANE_TEST_MAIN(TestManagerBursts)
#include "TestManagerBursts.moc"
