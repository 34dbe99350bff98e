#include "manager/usbManagerWidget.h"

#include "manager/customTabWidget.h"
#include "manager/rules/workerQueue.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "widgets/customListView.h"
#include "workers/fileWorkerThread.h"

#include "support/logCatcher.h"
#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/quorixArchiveFixture.h"
#include "support/stickFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"
#include "support/vrcFixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

using managerTesting::newRowNames;
using managerTesting::sortedRows;

namespace {
using vrcFixture::configuration;
} // namespace

// The stick watcher in the real manager, with real file-system notices: files that other
// programs put on the stick or take off it while the manager is open.
class TestManagerWatcher : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    QString root;
    stickFixture* stick = nullptr;
    usbManagerWidget* manager = nullptr;

    QTimer* checkTimer() const { return manager->findChild<QTimer*>(QStringLiteral("directoryChangeTimer")); }

    void openManager()
    {
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
        manager->tabs()->setCurrentIndex(usbManagerWidget::QmfTab); // new rows elsewhere get their dot
    }

    // A folder notice reached the manager and its 500 ms have passed.
    void waitForCheck(const QString& folder)
    {
        QSignalSpy notices(manager->watcher(), &stickWatcher::directoryChanged);
        QTRY_VERIFY(std::any_of(notices.cbegin(), notices.cend(),
                                [&](const QList<QVariant>& n) { return n.first().toString() == folder; }));
        QTRY_VERIFY(managerTesting::idle(manager));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (quorixArchiveFixture::archiver().isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7-Zip archiver (p7zip-full)")));
    }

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
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
        fixture.reset();
    }

    // A file that another program copies into a watched folder gets its row, marked new.
    void fileCopiedIn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("row");
        QTest::newRow("Solvik configuration")
            << "sprayer/NEW.vrc" << 0 << "Solvik|NEW.vrc|80005127|15/06/2025 - 14:30";
        QTest::newRow("Solvik update") << "sprayer/version/NEW.vrc" << 1 << "Update Cab console|V12.03-4";
        QTest::newRow("Quorix export") << "sprayer/NEW.qcf" << 0 << "Quorix|NEW.qcf|SN1|05/11/2020 - 08:04";
        QTest::newRow("Quorix package") << "NEW.quf" << 1 << "Update Quorix|V3.1-4";
    }

    void fileCopiedIn()
    {
        QFETCH(QString, file);
        QFETCH(int, tab);
        QFETCH(QString, row);
        openManager();
        QTemporaryDir pc;
        const QString source = pc.filePath(QFileInfo(file).fileName());
        if (file.endsWith(".qcf"))
            QVERIFY(quorixArchiveFixture::makeExport(source, {{"a.bin", "alpha"}}));
        else if (file.endsWith(".quf"))
            QVERIFY(quorixArchiveFixture::makePackage(source, {{"fw.bin", "fw"}}, "3_1_4.htm"));
        else if (file.contains("version"))
            QVERIFY(vrcFixture::writeUpdateFile(source));
        else
            QVERIFY(testFolders::writeFile(source, configuration(7)));
        QVERIFY(QFile::copy(source, root + file));

        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(tab), 1, 20000);
        QCOMPARE(sortedRows(manager->listView(tab)), QStringList{row});
        QCOMPARE(newRowNames(manager->listView(tab), 0).size(), 1);
        QVERIFY(manager->tabIndicator(tab));
        QVERIFY(manager->tabs()->tabText(tab).endsWith("\n1 file"));
        QVERIFY(manager->watcher()->files().contains(root + file));
        QTRY_VERIFY(managerTesting::idle(manager));
        QCOMPARE(manager->recordCount(tab), 1); // once
    }

    // A file still being written when its folder is checked gets its row once it is whole.
    void fileWrittenSlowly()
    {
        openManager();
        const QByteArray whole = configuration(9);
        QFile slow(root + "sprayer/SLOW.vrc");
        QVERIFY(slow.open(QIODevice::WriteOnly));
        QVERIFY(slow.write(whole.left(20)) == 20);
        QVERIFY(slow.flush());
        QTRY_VERIFY(checkTimer()->isActive());
        QTRY_VERIFY(!checkTimer()->isActive()); // checked while cut short
        QVERIFY(slow.write(whole.mid(20)) == whole.size() - 20);
        slow.close();
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 1, 20000);
        QCOMPARE(manager->configurationRecords().first().serialNumber, QStringLiteral("80005129"));
    }

    // A listed file that another program removes or changes loses its row, its count in the
    // caption and the selection; a licence file its count.
    void listedFilesRemovedOrChanged()
    {
        QVERIFY(stick->fillTypical());
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::QmfTab), 3);
        Q_EMIT manager->listView(2)->selectionChange(0);
        QCOMPARE(manager->selectedIndex(usbManagerWidget::QmfTab), 0);
        const QString selected = manager->qmfRecords().first().filePath;

        QVERIFY(QFile::remove(selected));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::QmfTab), 2);
        QCOMPARE(manager->listView(2)->lineCount(), 2);
        QCOMPARE(manager->selectedIndex(usbManagerWidget::QmfTab), -1);
        QCOMPARE(manager->tabs()->tabText(2), QStringLiteral("Jobs done\n(Qmf)\n2 files"));
        QVERIFY(!manager->watcher()->files().contains(selected));

        // Only changed: the row goes as well.
        QFile changed(root + "sprayer/CONF_A.vrc");
        QVERIFY(changed.open(QIODevice::Append));
        QVERIFY(changed.write("x") == 1);
        changed.close();
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);
        QCOMPARE(manager->configurationRecords().first().configurationFilePath, root + "sprayer/CONF_B.vrc");

        QVERIFY(manager->licenceLabel());
        QVERIFY(QFile::remove(root + "A.LIC"));
        QTRY_VERIFY(!manager->licenceLabel());
        QCOMPARE(manager->licenceFiles().size(), 0);
    }

    // A shape set is watched by its ".shp": its ".shx" going changes nothing, its ".shp" going
    // removes the row. A notice of "shape/" starts no check.
    void shapeSets()
    {
        QVERIFY(stick->addShapeSet(QStringLiteral("shape/FIELD.shp")));
        QVERIFY(stick->addConfiguration(QStringLiteral("sprayer/C.vrc")));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 1);

        logCatcher log;
        QVERIFY(QFile::remove(root + "shape/FIELD.shx"));
        waitForCheck(root + "shape/");
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 1);
        QVERIFY(log.has({"processDirectoryChanged()", "shape/"}));
        QVERIFY(!log.has({"usbManagerWidget::check"}));

        QVERIFY(QFile::remove(root + "shape/FIELD.shp"));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ShpTab), 0);
        QCOMPARE(manager->tabs()->tabText(3), QStringLiteral("Variable rate\n(Shp)\n0 file"));
    }

    // The manager's own rename: its one folder notice is not taken for a new file; the next is.
    void justRenamed()
    {
        openManager();
        QTemporaryDir pc(root + "../pc-XXXXXX"); // the same file system: a rename is one notice
        QVERIFY(testFolders::writeFile(pc.filePath("A.vrc"), configuration(1)));
        QVERIFY(testFolders::writeFile(pc.filePath("B.vrc"), configuration(2)));
        QSignalSpy notices(manager->watcher(), &stickWatcher::directoryChanged);

        manager->markJustRenamed();
        QVERIFY(QFile::rename(pc.filePath("A.vrc"), root + "sprayer/A.vrc"));
        QVERIFY(notices.wait());
        QVERIFY(!checkTimer()->isActive());

        QVERIFY(QFile::rename(pc.filePath("B.vrc"), root + "sprayer/B.vrc"));
        QVERIFY(notices.wait());
        QVERIFY(checkTimer()->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 2, 20000);
    }

    // Notices of two folders within one 500 ms: both folders are checked.
    void twoFoldersInOneWindow()
    {
        openManager();
        QVERIFY(testFolders::writeFile(root + "sprayer/C.vrc", configuration(3)));
        QVERIFY(vrcFixture::writeUpdateFile(root + "sprayer/version/U.vrc"));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::UpdateTab), 1, 20000);
    }

    // A burst of new Solvik files: every one gets its row, the workers alive at once stay within
    // the queue's bound, and the event loop keeps turning while the rows come.
    void burstOfNewFiles()
    {
        const int count = 2000;
        openManager();
        const int limit = manager->findChild<workerQueue*>(QStringLiteral("newFileWorkers"))->limit();
        int mostAlive = 0;
        int turns = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            mostAlive = qMax(mostAlive, fileWorkerThread::liveCount());
            ++turns;
        });
        sampler.start(0);
        for (int i = 0; i < count; ++i)
            QVERIFY(testFolders::writeFile(
                root + QStringLiteral("sprayer/B%1.vrc").arg(i, 4, 10, QLatin1Char('0')), configuration(i)));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), count, 240000);
        const int turnsWhileRowsCame = turns;
        QTRY_VERIFY(managerTesting::idle(manager));
        sampler.stop();
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), count);
        QCOMPARE(manager->listView(0)->lineCount(), count);
        QVERIFY2(mostAlive <= limit, qPrintable(QStringLiteral("%1 > %2").arg(mostAlive).arg(limit)));
        QVERIFY(turnsWhileRowsCame > 100);
        QCOMPARE(manager->watcher()->fileCount(), count);
        QCOMPARE(manager->tabs()->tabText(0),
                 QStringLiteral("Configuration\n(Qcf/Vrc)\n%1 files").arg(count));
    }

    // A folder of the layout removed and made again is watched again; its files get rows.
    void folderMadeAgain()
    {
        QVERIFY(stick->addUpdate(QStringLiteral("sprayer/version/OLD.vrc")));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 1);
        QVERIFY(QDir(root + "sprayer/version").removeRecursively());
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 0);

        QVERIFY(QDir().mkpath(root + "sprayer/version"));
        QVERIFY(vrcFixture::writeUpdateFile(root + "sprayer/version/NEW.vrc"));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::UpdateTab), 1, 20000);
        QCOMPARE(manager->updateRecords().first().filePath, root + "sprayer/version/NEW.vrc");
        QTRY_VERIFY(manager->watcher()->directories().contains(root + "sprayer/version"));
    }

    // A listed file replaced by a link loses its row, and the link is not listed again.
    void listedFileReplacedByALink()
    {
        stickFixture away;
        QVERIFY(away.addConfiguration(QStringLiteral("C.vrc")));
        QVERIFY(stick->addConfiguration(QStringLiteral("sprayer/C.vrc")));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);
        QVERIFY(QFile::remove(root + "sprayer/C.vrc"));
        QVERIFY(stick->addLink(QStringLiteral("sprayer/C.vrc"), away.path(QStringLiteral("C.vrc"))));
        waitForCheck(root + "sprayer/");
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 0);
        QCOMPARE(manager->watcher()->fileCount(), 0);
    }

    // A name that is not UTF-8 is noticed, listed as its letters, and its removal noticed.
    void latin1Name()
    {
        openManager();
        QVERIFY(stick->addFileByBytes("sprayer/caf\xe9.vrc", configuration(5)));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 1, 20000);
        QCOMPARE(manager->listView(0)->getAllLineTexts().first().at(1), QString::fromUtf8("café.vrc"));
        const QString path = manager->configurationRecords().first().configurationFilePath;
        QCOMPARE(nativeFileSystem::encodeName(path), QFile::encodeName(root) + "sprayer/caf\xe9.vrc");
        QVERIFY(nativeFileSystem::removeFile(path));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 0);
    }

    // A check leaves a file to the worker or chain that has it, and looks again when it is done:
    // one row each, however often the folders are checked meanwhile.
    void checksLeaveTakenFilesAlone()
    {
        QVERIFY(quorixArchiveFixture::makePackage(root + "LISTED.quf", {{"fw.bin", "fw"}}, "1_0.htm"));
        fixture->manager = managerTesting::open(root);
        manager = fixture->manager.get();
        // While the listing's chain and worker run, and a file arrives that both may see.
        QVERIFY(testFolders::writeFile(root + "sprayer/C.vrc", configuration(4)));
        manager->checkQuorixUpdateFolder();
        manager->checkConfigurationFolder();
        QTRY_VERIFY(managerTesting::idle(manager));
        QVERIFY(testFolders::writeFile(root + "sprayer/D.vrc", configuration(5)));
        manager->checkConfigurationFolder();
        manager->checkConfigurationFolder();
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager), 30000);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 1);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
    }
};

TILLVANE_TEST_MAIN(TestManagerWatcher)
#include "TestManagerWatcher.moc"
