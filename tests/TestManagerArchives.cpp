#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "manager/archives/archiveChains.h"
#include "manager/customTabWidget.h"
#include "manager/fileAddedIndicator.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "platform/tempTools.h"
#include "widgets/customListView.h"

#include "support/archiverStandIn.h"
#include "support/logCatcher.h"
#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/paintedControlTesting.h"
#include "support/processCensus.h"
#include "support/quorixArchiveFixture.h"
#include "support/stallMeter.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"
#include "support/vrcFixture.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>

using managerTesting::newRowNames;
using managerTesting::sortedRows;
using quorixArchiveFixture::fingerprintOf;
using quorixArchiveFixture::member;
using quorixArchiveFixture::tarKind;
using quorixArchiveFixture::tarMember;

namespace {
// Set in the child that killedProgramLeavesNoArchiver runs: where it writes its archivers.
const char childArchiversVariable[] = "TILLVANE_TEST_ARCHIVERS_FILE";

// Every entry below the folder with its kind and size, so that a test sees anything that changed.
QStringList treeOf(const QString& folder, const QString& prefix = QString())
{
    QStringList tree;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder)) {
        const QString path = folder + QLatin1Char('/') + e.name;
        tree << QStringLiteral("%1%2 %3 %4")
                    .arg(prefix, e.name)
                    .arg(int(e.kind))
                    .arg(nativeFileSystem::fileStatus(path).size);
        if (e.kind == nativeFileSystem::EntryKind::Folder)
            tree << treeOf(path, prefix + e.name + QLatin1Char('/'));
    }
    tree.sort();
    return tree;
}

// A qcfInfo text of our own over the files, with its fingerprints as given.
QList<member> exportWith(const QByteArray& info, const QList<member>& files = {{"a.bin", "alpha"}})
{
    QList<member> members{{"qcfInfo.txt", info}};
    return members + files;
}
} // namespace

// The Quorix archives through the real manager and the real archiver, on a stick folder: what
// the listing and the new-archive chains show, and what the hostile archives leave (nothing).
class TestManagerArchives : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    QString root;
    QString sprayer;

    bool exportFile(const QString& name, const QList<member>& members)
    {
        return quorixArchiveFixture::makeArchive(sprayer + name, members, QStringLiteral("7z"));
    }

    // Nothing left in the temporary folder but the tools.
    static QStringList tempLeftovers()
    {
        QStringList names;
        for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(tillvaneTempPath))
            if (!tempTools::toolNames().contains(e.name))
                names << e.name;
        return names;
    }

    // Exports in "sprayer/" and packages in the root, made before a stand-in takes the archiver's place.
    bool layOutArchives(int each)
    {
        for (int i = 0; i < each; ++i)
            if (!quorixArchiveFixture::makeExport(sprayer + QStringLiteral("e%1.qcf").arg(i),
                                                  {{"a.bin", "alpha"}}) ||
                !quorixArchiveFixture::makePackage(root + QStringLiteral("u%1.quf").arg(i),
                                                   {{"fw.bin", "fw"}}, "1_0.htm"))
                return false;
        return true;
    }

    // Opens the manager over archives whose archivers hang, and waits until as many hang as run
    // at once; returns them.
    QList<processCensus::process> openOverHungArchivers(QPointer<usbManagerWidget>& manager, int each)
    {
        manager = managerTesting::open(root).release();
        const int running = qMin(
            2 * each, manager->findChild<archiveChains*>(QStringLiteral("quorixChains"))->runningLimit());
        QDeadlineTimer deadline(20000);
        while (processCensus::liveChildrenNamed(QStringLiteral("sleep")).size() < running &&
               !deadline.hasExpired())
            QTest::qWait(10);
        return processCensus::liveChildrenNamed(QStringLiteral("sleep"));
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
        // The whole layout, so that the manager makes nothing on the stick.
        const QString unavailable = fixture->useStick(
            QStringLiteral("STICK"), {QStringLiteral("sprayer/version"), QStringLiteral("sprayer/gps/out"),
                                      QStringLiteral("sprayer/restore"), QStringLiteral("shape"),
                                      QStringLiteral("localizedSpraying")});
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        root = fixture->root;
        sprayer = root + QStringLiteral("sprayer/");
    }

    void cleanup() { fixture.reset(); }

    // Rows, cells, versions, dates, the defaults, the case rule of ".qcf" and the fingerprints.
    void listedArchives()
    {
        const QByteArray alpha = fingerprintOf("alpha").toLatin1();
        QVERIFY(quorixArchiveFixture::makeExport(
            sprayer + "field 3.qcf", {{"a.bin", "alpha"}, {"b.bin", "beta"}}, "SN1", "05-11-2020-08-04"));
        QVERIFY(quorixArchiveFixture::makeExport(sprayer + "defaults.qcf", {{"c.bin", "gamma"}}, "", ""));
        QVERIFY(exportFile("empty serial.qcf", exportWith("S#\n")));
        QVERIFY(exportFile("none.qcf", exportWith("S#N\nF#missing.bin\nC#none\n")));
        QVERIFY(exportFile("upper.qcf", exportWith("S#U\nF#a.bin\nC#" + alpha.toUpper() + "\n")));
        QVERIFY(exportFile("cut short.qcf", exportWith("S#C\nF#a.bin\n")));
        QVERIFY(exportFile("crlf.qcf",
                           exportWith("\xEF\xBB\xBFS#CRLF\r\nDT#24-12-2019-23-59\r\nF#a.bin\r\nC#" + alpha)));
        QVERIFY(quorixArchiveFixture::makeExport(sprayer + "My.QCF", {{"a.bin", "alpha"}}, "CAPS"));
        QVERIFY(
            quorixArchiveFixture::makePackage(root + "upd(1).quf", {{"fw.bin", "firmware"}}, "3_02_1.htm"));
        QVERIFY(quorixArchiveFixture::makePackage(root + "bare.quf", {{"fw.bin", "firmware"}}));

        auto manager = managerTesting::open(root);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);

        QCOMPARE(sortedRows(manager->listView(0)),
                 QStringList({"Quorix|crlf.qcf|CRLF|24/12/2019 - 23:59",
                              "Quorix|defaults.qcf|810XXXXXXXX|01/01/2013 - 17:17",
                              "Quorix|empty serial.qcf||01/01/2013 - 17:17",
                              "Quorix|field 3.qcf|SN1|05/11/2020 - 08:04",
                              "Quorix|none.qcf|N|01/01/2013 - 17:17"}));
        QCOMPARE(sortedRows(manager->listView(1)), QStringList({"Update Quorix|", "Update Quorix|V3.02-1"}));
        QCOMPARE(manager->tabs()->tabText(0), QStringLiteral("Configuration\n(Qcf/Vrc)\n5 files"));
        QCOMPARE(manager->tabs()->tabText(1), QStringLiteral("Update files\n(Quf/Vrc)\n2 files"));
        QCOMPARE(newRowNames(manager->listView(0)), QStringList());
        QVERIFY(!manager->tabIndicator(1));

        for (const configurationFileInfoStruct& info : manager->configurationRecords()) {
            QCOMPARE(info.iconPath, QStringLiteral("images/Synch/QuorixIcon.png"));
            QCOMPARE(info.deviceType, QStringLiteral("Quorix"));
            QVERIFY(info.configurationFilePath.startsWith(sprayer));
        }
        QStringList packagePaths;
        for (const updateFileInfoStruct& info : manager->updateRecords())
            packagePaths << info.filePath;
        packagePaths.sort();
        QCOMPARE(packagePaths, QStringList({root + "bare.quf", root + "upd(1).quf"}));
        // The archives with a row are watched; the folders they were read in are gone.
        const QStringList watched = manager->watcher()->files();
        QVERIFY(watched.contains(sprayer + "field 3.qcf"));
        QVERIFY(watched.contains(root + "upd(1).quf"));
        QVERIFY(!watched.contains(sprayer + "upper.qcf"));
        QCOMPARE(tempLeftovers(), QStringList());
    }

    // Hostile archives give no row and leave the stick, the temporary folder and what lies
    // outside both as they were; nothing waits.
    void hostileArchives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("encrypted content") << "encrypted" << 0;
        QTest::newRow("encrypted names") << "encrypted names" << 0;
        QTest::newRow("truncated") << "truncated" << 0;
        QTest::newRow("zero bytes") << "empty" << 0;
        QTest::newRow("a text named .qcf") << "text" << 0;
        QTest::newRow("links out of the folder") << "links out" << 0;
        QTest::newRow("a hard link out") << "hard link out" << 0;
        QTest::newRow("F# names that climb out") << "climbing names" << 0;
        // The link stays a link inside the folder, never followed; the version reads as usual.
        QTest::newRow("package with a link out") << "package link" << 1;
        QTest::newRow("package without a tar inside") << "package no tar" << 0;
        QTest::newRow("huge qcfInfo") << "huge info" << 0;
        // No line holds a marker: a sound export with the defaults.
        QTest::newRow("binary qcfInfo") << "binary info" << 1;
        QTest::newRow("archive gone while read") << "gone" << 0;
    }

    void hostileArchives()
    {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        QTemporaryDir outsideDir;
        const QString outside = outsideDir.path();
        QVERIFY(testFolders::writeFile(outside + "/x", "untouched"));
        const QList<member> files{{"a.bin", "alpha"}};
        const QByteArray info = quorixArchiveFixture::qcfInfoFor(files, "EVIL", "01-02-2003-04-05");
        const QString archive = kind.startsWith("package") ? root + "evil.quf" : sprayer + "evil.qcf";
        if (kind == "encrypted")
            QVERIFY(quorixArchiveFixture::makeExport(archive, files, "EVIL", "", "7z", "secret"));
        if (kind == "encrypted names")
            QVERIFY(quorixArchiveFixture::makeExport(archive, files, "EVIL", "", "7z", "secret", true));
        if (kind == "truncated") {
            QVERIFY(quorixArchiveFixture::makeExport(archive, {{"big.bin", QByteArray(100000, 'x')}}));
            QVERIFY(QFile::resize(archive, QFileInfo(archive).size() / 2));
        }
        if (kind == "empty")
            QVERIFY(testFolders::writeFile(archive));
        if (kind == "text")
            QVERIFY(testFolders::writeFile(sprayer + ".qcf", "S#NOT AN ARCHIVE\n"));
        // Were the link followed, its fingerprint would match and the export would have a row.
        const QByteArray outsideCheck = "C#" + fingerprintOf("untouched").toLatin1() + "\n";
        const QString climb = "../../../../../../../../../.." + outside + "/x";
        if (kind == "links out")
            QVERIFY(testFolders::writeFile(
                archive,
                quorixArchiveFixture::tarOf({{"qcfInfo", "F#x\n" + outsideCheck + "F#y\n" + outsideCheck},
                                             {"x", {}, tarKind::SymbolicLink, outside + "/x"},
                                             {"y", {}, tarKind::SymbolicLink, climb}})));
        if (kind == "hard link out")
            QVERIFY(testFolders::writeFile(
                archive, quorixArchiveFixture::tarOf(
                             {{"qcfInfo", info}, {"x", {}, tarKind::HardLink, outside + "/x"}})));
        if (kind == "climbing names") {
            // Fingerprints of what lies outside: never read, so "none" does not match them.
            const QByteArray outsideFingerprint = fingerprintOf("untouched").toLatin1();
            QVERIFY(
                exportFile("evil.qcf", exportWith("F#../../../../../../../../" + outside.toUtf8() + "/x\nC#" +
                                                  outsideFingerprint + "\nF#" + outside.toUtf8() + "/x\nC#" +
                                                  outsideFingerprint + "\n")));
        }
        if (kind == "package link")
            QVERIFY(quorixArchiveFixture::makePackage(
                archive, {{"x", {}, tarKind::SymbolicLink, outside + "/x"}}, "1_0.htm"));
        if (kind == "package no tar")
            QVERIFY(quorixArchiveFixture::makeGzip(archive, "plain text, no tar", "package.tar"));
        if (kind == "huge info")
            QVERIFY(exportFile("evil.qcf", exportWith("S#HUGE\n" + QByteArray(3 * 1024 * 1024, 'S') + "\n")));
        if (kind == "binary info") {
            // Every byte but "#", so that no line holds a marker.
            QByteArray binary;
            for (int i = 0; i < 4096; ++i)
                if (char(i * 7) != '#')
                    binary += char(i * 7);
            QVERIFY(exportFile("evil.qcf", exportWith(binary)));
        }
        if (kind == "gone")
            QVERIFY(quorixArchiveFixture::makeExport(archive, files, "GONE"));
        const QStringList stickBefore = treeOf(root);
        const QStringList outsideBefore = treeOf(outside);

        auto manager = managerTesting::open(root);
        QStringList stickAfterOpening = stickBefore;
        if (kind == "gone") {
            QVERIFY(QFile::remove(archive));
            stickAfterOpening = treeOf(root);
        }
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);

        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab) +
                     manager->recordCount(usbManagerWidget::UpdateTab),
                 rows);
        QCOMPARE(treeOf(root), stickAfterOpening);
        QCOMPARE(treeOf(outside), outsideBefore);
        QCOMPARE(testFolders::readFile(outside + "/x"), QByteArray("untouched"));
        QCOMPARE(tempLeftovers(), QStringList());
    }

    // An export added by the user is copied under a free name, read as new, and marked so.
    void addedExport()
    {
        QVERIFY(quorixArchiveFixture::makeExport(sprayer + "field.qcf", {{"a.bin", "alpha"}}, "OLD"));
        QTemporaryDir pc;
        const QString chosen = pc.filePath("field.qcf");
        QVERIFY(quorixArchiveFixture::makeExport(chosen, {{"a.bin", "alpha"}}, "NEW", "01-02-2021-03-04"));
        auto manager = managerTesting::open(root);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);
        manager->tabs()->setCurrentIndex(2);

        manager->addNewQcfFile(QFileInfo(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::ConfigurationTab), 2, 30000);
        QCOMPARE(testFolders::readFile(sprayer + "field(2).qcf"), testFolders::readFile(chosen));
        QCOMPARE(testFolders::readFile(sprayer + "field.qcf").isEmpty(), false);
        QCOMPARE(newRowNames(manager->listView(0)), QStringList{"field(2).qcf"});
        QVERIFY(sortedRows(manager->listView(0)).contains("Quorix|field(2).qcf|NEW|01/02/2021 - 03:04"));
        QVERIFY(manager->tabIndicator(0));
        QCOMPARE(manager->tabs()->tabText(0), QStringLiteral("Configuration\n(Qcf/Vrc)\n2 files"));
        QVERIFY(manager->watcher()->files().contains(sprayer + "field(2).qcf"));
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2); // the watcher added none

        // A file that cannot be read is not copied, and leaves nothing behind.
        const QStringList before = treeOf(root);
        manager->addNewQcfFile(QFileInfo(pc.filePath("missing.qcf")));
        QTRY_VERIFY(!manager->stickWritesPending());
        QCOMPARE(treeOf(root), before);
    }

    // A package copied by the copy queue is read as new; its queue entry ends with its chain,
    // whether the chain reads it or stops.
    void addedPackageEndsItsQueueEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("rowsAtLast"); // once the watcher's root check has seen the package
        QTest::newRow("sound") << "sound" << 1 << 1;
        QTest::newRow("not an archive") << "text" << 0 << 0;
        QTest::newRow("no temporary folder, then one") << "no temp" << 0 << 1;
    }

    void addedPackageEndsItsQueueEntry()
    {
        QFETCH(QString, kind);
        QFETCH(int, rows);
        QFETCH(int, rowsAtLast);
        auto manager = managerTesting::open(root);
        QTRY_VERIFY(managerTesting::idle(manager.get()));
        manager->tabs()->setCurrentIndex(0);
        const QString package = root + "new.quf";
        if (kind == "text")
            QVERIFY(testFolders::writeFile(package, "not a package"));
        else
            QVERIFY(quorixArchiveFixture::makePackage(package, {{"fw.bin", "fw"}}, "4_1_7.htm"));
        const QString temp = tillvaneTempPath;
        QTemporaryDir elsewhere;
        if (kind == "no temp")
            tillvaneTempPath = elsewhere.filePath("file/TillvaneTemp/"); // below a file: never made
        QVERIFY(kind != "no temp" || testFolders::writeFile(elsewhere.filePath("file")));

        logCatcher log;
        QObject entry;
        manager->addNewQufFile(&entry, package);
        const QString entryText = QString::number(quintptr(&entry), 16);
        QTRY_VERIFY_WITH_TIMEOUT(log.has({"copyThreadDestroyed()", entryText}), 30000);
        tillvaneTempPath = temp;
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), rows);
        if (rows) {
            QCOMPARE(sortedRows(manager->listView(1)), QStringList{"Update Quorix|V4.1-7"});
            QCOMPARE(newRowNames(manager->listView(1), 0), QStringList{"Update Quorix"});
            QVERIFY(manager->tabIndicator(1));
        }
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), rowsAtLast);
    }

    // Archivers that never end are stopped at their limit: the manager goes idle without a row,
    // with nothing left in the temporary folder and no archiver running.
    void hungArchiversLeaveTheManagerIdle()
    {
        QVERIFY(layOutArchives(3));
        archiverStandIn standIn(archiverStandIn::hangs());
        QVERIFY(standIn.isValid());
        archiveChains::setStepLimitScale(0.005);
        const auto restore = qScopeGuard([] { archiveChains::setStepLimitScale(1.0); });
        auto manager = managerTesting::open(root);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 0);
        QCOMPARE(tempLeftovers(), QStringList());
        QCOMPARE(processCensus::liveChildren().size(), 0);
    }

    // A manager that goes while its archivers hang leaves none of them, nor their folders: when
    // it is destroyed, and when the application's event loop ends, before the temporary folder
    // is cleared.
    void managerGoneLeavesNoArchiver_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("destroyed") << false;
        QTest::newRow("the application's end") << true;
    }
    void managerGoneLeavesNoArchiver()
    {
        QFETCH(bool, quit);
        QVERIFY(layOutArchives(3));
        archiverStandIn standIn(archiverStandIn::hangs());
        QVERIFY(standIn.isValid());
        // The manager deletes itself once it has left.
        QPointer<usbManagerWidget> manager;
        const QList<processCensus::process> archivers = openOverHungArchivers(manager, 3);
        QVERIFY(!archivers.isEmpty());
        if (quit) {
            QTimer::singleShot(0, manager.data(), &usbManagerWidget::handleLeaveOnly);
            QTimer tooLong;
            connect(&tooLong, &QTimer::timeout, qApp, [] { qApp->exit(99); });
            tooLong.start(30000);
            QCOMPARE(qApp->exec(), 0);
            QCOMPARE(processCensus::describe(processCensus::stillAlive(archivers)), QString());
        }
        delete manager.data();
        QCOMPARE(processCensus::describe(processCensus::stillAlive(archivers)), QString());
        QCOMPARE(tempLeftovers(), QStringList());
    }

    // A program killed while its archivers hang leaves none of them behind: the kernel ends each
    // with the program. The program is this test, run again in a child process of its own.
    void killedProgramLeavesNoArchiver_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void killedProgramLeavesNoArchiver()
    {
        QFETCH(int, signalNumber);
        const QString childFile = qEnvironmentVariable(childArchiversVariable);
        if (!childFile.isEmpty()) {
            QVERIFY(layOutArchives(3));
            archiverStandIn standIn(archiverStandIn::hangs());
            QVERIFY(standIn.isValid());
            QPointer<usbManagerWidget> manager;
            QByteArray lines;
            for (const processCensus::process& p : openOverHungArchivers(manager, 3))
                lines += QByteArray::number(p.pid) + ' ' + QByteArray::number(p.startTime) + '\n';
            QVERIFY(testFolders::writeFile(childFile + ".part", lines));
            QVERIFY(QFile::rename(childFile + ".part", childFile));
            // Killed by the parent long before this ends.
            QEventLoop wait;
            QTimer::singleShot(60000, &wait, &QEventLoop::quit);
            wait.exec();
            delete manager.data();
            return;
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString archiversFile = folder.filePath("archivers");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(childArchiversVariable), archiversFile);
        // Whatever the child leaves in its temporary folders goes with this one.
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        // The test library's own answer to SIGTERM would first spend seconds on a stack trace.
        environment.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("killedProgramLeavesNoArchiver:") + QLatin1String(QTest::currentDataTag())});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(archiversFile) || child.state() == QProcess::NotRunning,
                                 60000);
        QVERIFY2(QFile::exists(archiversFile), child.readAll().right(4000).constData());
        QList<processCensus::process> archivers;
        for (const QByteArray& line : testFolders::readFile(archiversFile).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                archivers << processCensus::process{fields.at(0).toLongLong(), fields.at(1).toLongLong(), {}};
        }
        QVERIFY(!archivers.isEmpty());
        QCOMPARE(processCensus::stillAlive(archivers).size(), archivers.size());

        QVERIFY(::kill(pid_t(child.processId()), signalNumber) == 0);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QTRY_COMPARE_WITH_TIMEOUT(processCensus::stillAlive(archivers).size(), 0, 10000);
    }

    // Archivers that flood both channels cost the manager no memory (the stall is reported): tens of MB
    // from each of eight package chains, read as they come; each chain ends its queue entry
    // without a row. The packages lie where no watcher sees them, so that only the chains run.
    void floodingArchiversCostNoMemory()
    {
        constexpr int packages = 8;
        for (int i = 0; i < packages; ++i)
            QVERIFY(quorixArchiveFixture::makePackage(root + QStringLiteral("elsewhere/u%1.quf").arg(i),
                                                      {{"fw.bin", "fw"}}, "1_0.htm"));
        constexpr qint64 flood = 40 << 20;
        archiverStandIn standIn(archiverStandIn::floods(flood));
        QVERIFY(standIn.isValid());
        auto manager = managerTesting::open(root);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);

        QVERIFY(processCensus::resetPeakResident());
        const qint64 before = processCensus::peakResidentBytes();
        stallMeter stalls;
        stalls.start();
        QList<std::shared_ptr<QObject>> entries;
        for (int i = 0; i < packages; ++i) {
            entries << std::make_shared<QObject>();
            manager->addNewQufFile(entries.last().get(), root + QStringLiteral("elsewhere/u%1.quf").arg(i));
        }
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 60000);
        const double longestStall = stalls.stop();
        const qint64 growth = processCensus::peakResidentBytes() - before;
        qInfo(
            "%d archivers, %lld MB on each channel each: peak resident growth %.1f MB, longest stall %.1f ms",
            packages, flood >> 20, growth / 1048576.0, longestStall);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 0);
        // Held whole, one run's flood alone would take twice as much.
        QVERIFY2(growth < flood + processCensus::sanitizerMemoryBytes, qPrintable(QString::number(growth)));
        // The stall is a figure, not a bound: on a loaded machine it measures the machine.
    }

    // The tools are in the temporary folder once the manager is built.
    void toolsPrepared()
    {
        QVERIFY(nativeFileSystem::removeFile(tillvaneTempPath + "7za") ||
                nativeFileSystem::fileStatus(tillvaneTempPath + "7za").kind ==
                    nativeFileSystem::EntryKind::Missing);
        auto manager = managerTesting::open(root);
        for (const QString& tool : tempTools::toolNames())
            QVERIFY(tempTools::isWholeCopy(tool, tillvaneTempPath + tool));
        QTRY_VERIFY(managerTesting::idle(manager.get()));
    }

    // Quorix and Solvik files of both kinds side by side in the two tabs; with TILLVANE_LOOK_DIR
    // set, each tab's picture is written there to be looked at.
    void looksRight()
    {
        QVERIFY(quorixArchiveFixture::makeExport(sprayer + "field 3.qcf", {{"a.bin", "alpha"}}, "8101234567",
                                                 "05-11-2020-08-04"));
        QVERIFY(
            quorixArchiveFixture::makePackage(root + "quorix.quf", {{"fw.bin", "firmware"}}, "3_02_1.htm"));
        QVERIFY(vrcFixture::writeConfigurationFile(sprayer + "field 7.vrc"));
        QVERIFY(vrcFixture::writeUpdateFile(sprayer + "version/solvik.vrc"));

        auto manager = managerTesting::open(root);
        QTRY_VERIFY_WITH_TIMEOUT(managerTesting::idle(manager.get()), 30000);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 2);

        const QString folder = qEnvironmentVariable("TILLVANE_LOOK_DIR");
        for (const int tab : {usbManagerWidget::ConfigurationTab, usbManagerWidget::UpdateTab}) {
            manager->tabs()->setCurrentIndex(tab);
            const QImage picture = paintedControlTesting::grabImage(manager.get());
            QVERIFY(!picture.isNull());
            if (!folder.isEmpty())
                QVERIFY(picture.save(folder + QStringLiteral("/manager-tab-%1.png").arg(tab)));
        }
    }
};

TILLVANE_TEST_MAIN(TestManagerArchives)
#include "TestManagerArchives.moc"
