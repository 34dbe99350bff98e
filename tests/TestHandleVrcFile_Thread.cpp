/*
 * Exercises handleVrcFile_Thread in each of its modes: listing update files in the version folder,
 * listing configuration files in the sprayer folder, reporting one manually added file, and adding
 * a file chosen outside the stick by copying it in. Each test points the globals
 * configuration_globalPath, myVrcUpdateDirPath and selectedUsbDrivePath at a fresh temporary
 * stick, writes files with vrcFixture, and runs a worker through runWorker. runWorker collects
 * every signal into a workerResults and waits until the worker has destroyed itself; tests never
 * call start. The checks cover what is reported, on which thread, which entries are skipped, and
 * what is left on disk afterwards.
 */
#include "workers/fileHelpers.h"
#include "workers/fileInfoMetaTypes.h"
#include "workers/handleVrcFile_Thread.h"
#include "workers/vrcConstants.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "platform/nativeFileSystem.h"
#include "support/baseTestMain.h"
#include "support/byteNamedFiles.h"
#include "support/mediaRootFixture.h"
#include "support/testFolders.h"
#include "support/testSkips.h"
#include "support/vrcFixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QStorageInfo>
#include <QTemporaryDir>

using testFolders::readFile;
using testFolders::writeFile;
using vrcFixture::configurationFields;
using vrcFixture::updateFields;

namespace {
// Hex SHA-1 as a QString, the form in which conflict entries carry fileHash.
QString sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// A configuration with one parameter record; tests vary serialValue to tell files apart, e.g. 3 is
// expected to report serialNumber "80005123".
configurationFields versionedConfiguration(int serialValue)
{
    configurationFields fields;
    fields.serialValue = serialValue;
    fields.records = {vrcFixture::parameterRecord(50, 3, 2, 123)};
    return fields;
}
} // namespace

// Everything a worker reported, received on the GUI thread as the manager receives it.
struct workerResults
{
    // Each reported configuration with its isNew flag; the listing modes report false and the
    // manually-added modes true, as the tests check.
    QList<QPair<configurationFileInfoStruct, bool>> configurations;
    QList<QPair<updateFileInfoStruct, bool>> updates;
    // Each fileConflict list; in every conflict test entry 0 is the file already on the stick and
    // entry 1 the chosen one.
    QList<QList<updateFileInfoStruct>> conflicts;
    // Stays true only while every slot runs on the test object's thread; one call from elsewhere
    // turns it false for good.
    bool allOnGuiThread = true;
};

// Each test builds a stick in a temporary folder and points the stick paths at it, as the
// manager's listing does.
class TestHandleVrcFile_Thread : public QObject
{
    Q_OBJECT

    QTemporaryDir* stick = nullptr;
    // Folder holding the files chosen for adding, kept apart from the stick so a copy can be told
    // from its source.
    QTemporaryDir* pc = nullptr;
    // Kept in members as well as in the globals, so tests still find the original folders after a
    // test redirects the globals.
    QString configurationFolder;
    QString updateFolder;
    // Filled by displayFileConflictWindow, the slot connected by string signature in
    // addUpdateOfATakenName.
    QList<QList<updateFileInfoStruct>> conflictsBySignature;

    // Creates the worker the way the manager does and waits until it has deleted itself.
    bool runWorker(int mode, const QString& path, workerResults& results)
    {
        // No start call here: the worker starts itself and is only watched.
        auto* worker = new handleVrcFile_Thread(mode, path);
        // Receiver for the connections; it lives on the test thread, so the worker's signals are
        // delivered there, and destroying it on return drops the lambdas, which hold references to
        // locals of this call.
        QObject context;
        // Compares the thread the slot runs on with the test object's thread and folds the result
        // into allOnGuiThread.
        const auto onGui = [&results, this] {
            results.allOnGuiThread = results.allOnGuiThread && QThread::currentThread() == thread();
        };
        connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, &context,
                [&, onGui](const configurationFileInfoStruct& info, bool isNew) {
                    onGui();
                    results.configurations.append({info, isNew});
                });
        connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, &context,
                [&, onGui](const updateFileInfoStruct& info, bool isNew) {
                    onGui();
                    results.updates.append({info, isNew});
                });
        connect(worker, &handleVrcFile_Thread::fileConflict, &context,
                [&, onGui](const QList<updateFileInfoStruct>& conflict) {
                    onGui();
                    results.conflicts.append(conflict);
                });
        // wait runs an event loop, which lets the worker start and lets its signals reach the
        // lambdas; it returns false if destroyed does not come within 10 seconds.
        QSignalSpy destroyed(worker, &QObject::destroyed);
        return destroyed.wait(10000);
    }

public Q_SLOTS:
    // Public slot so the SIGNAL/SLOT string connection can find it by name; each conflict list
    // received is appended.
    void displayFileConflictWindow(QList<updateFileInfoStruct> conflict) { conflictsBySignature << conflict; }

private Q_SLOTS:
    // Registers the info types with the meta-type system, which queued signals and signature-based
    // connections that carry them rely on.
    void initTestCase() { registerFileInfoMetaTypes(); }

    void init()
    {
        stick = new QTemporaryDir;
        pc = new QTemporaryDir;
        // The configuration path ends with '/' and the update path does not, so tests join file
        // names to the first directly and to the second with a leading '/'.
        configurationFolder = stick->filePath("sprayer") + '/';
        updateFolder = stick->filePath("sprayer/version");
        QVERIFY(QDir().mkpath(updateFolder));
        configuration_globalPath = configurationFolder;
        myVrcUpdateDirPath = updateFolder;
        // selectedUsbDrivePath names the stick's root, with a trailing slash.
        selectedUsbDrivePath = stick->path() + '/';
        conflictsBySignature.clear();
    }

    void cleanup()
    {
        // Files whose names are raw bytes are removed through byteNamedFiles before each
        // QTemporaryDir is deleted.
        byteNamedFiles::removeContent(stick->path());
        byteNamedFiles::removeContent(pc->path());
        selectedUsbDrivePath.clear();
        delete stick;
        delete pc;
        // Clears the globals so no later test is left with paths into a deleted folder.
        configuration_globalPath.clear();
        myVrcUpdateDirPath.clear();
    }

    void startsItselfAndGoes()
    {
        QElapsedTimer clock;
        clock.start();
        // QPointer turns null when the worker is destroyed, which is how this test sees it finish
        // without a spy.
        QPointer<handleVrcFile_Thread> worker =
            new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListUpdate, updateFolder);
        qint64 startedAfter = -1;
        connect(
            worker, &QThread::started, worker, [&] { startedAfter = clock.elapsed(); }, Qt::DirectConnection);
        QVERIFY(!worker->isRunning());
        // One event-loop pass right after construction must not have started the worker yet.
        QCoreApplication::processEvents();
        QVERIFY(!worker->isRunning() && !worker->isFinished());
        QTRY_VERIFY(worker.isNull());
        // The start must come at least 95 ms after construction; on failure the message shows the
        // measured value.
        QVERIFY2(startedAfter >= 95, qPrintable(QString::number(startedAfter)));
    }

    void listUpdates()
    {
        // Only boom.vrc and GPS.VRC are expected in the listing: a bad checksum, a configuration
        // file, a .txt name, a file inside a folder named .vrc, a symbolic link and an empty file
        // are all left out, while the upper-case extension still counts.
        updateFields boom;
        boom.periphIndex = 1;
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/boom.vrc", boom));
        updateFields gps;
        gps.periphIndex = 6;
        // GPS.VRC is written with scrambled set to false and a different version, and must still
        // be listed and read.
        gps.scrambled = false;
        gps.versionValue = 8001;
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/GPS.VRC", gps));
        updateFields broken;
        broken.goodSum = false;
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/broken.vrc", broken));
        QVERIFY(vrcFixture::writeConfigurationFile(updateFolder + "/conf.vrc", versionedConfiguration(1)));
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/notes.txt", boom));
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/folder.vrc/inner.vrc", boom));
        QVERIFY(QFile::link(updateFolder + "/boom.vrc", updateFolder + "/link.vrc"));
        QVERIFY(writeFile(updateFolder + "/empty.vrc"));

        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_ListUpdate, updateFolder, results));
        QVERIFY(results.allOnGuiThread);
        QCOMPARE(results.configurations.size() + results.conflicts.size(), 0);
        QMap<QString, updateFileInfoStruct> byPath;
        for (const auto& [info, isNew] : results.updates) {
            // The listing mode marks every row as not new.
            QVERIFY(!isNew);
            byPath.insert(info.filePath, info);
        }
        // QMap sorts its keys, and "G" sorts before "b", so GPS.VRC comes first whatever order the
        // worker reported in.
        QCOMPARE(byPath.keys(), (QStringList{updateFolder + "/GPS.VRC", updateFolder + "/boom.vrc"}));
        const updateFileInfoStruct& first = byPath.value(updateFolder + "/boom.vrc");
        QCOMPARE(first.deviceType, QStringLiteral("Update Boom module"));
        QCOMPARE(first.periphCode, QString::fromLatin1(vrcConstants::periphCodes.at(1)));
        QCOMPARE(first.fullVersionName, QStringLiteral("V12.03-4"));
        // Listing leaves fileHash empty; the conflict tests below show it filled.
        QVERIFY(first.fileHash.isEmpty());
        const updateFileInfoStruct& second = byPath.value(updateFolder + "/GPS.VRC");
        QCOMPARE(second.deviceType, QStringLiteral("Update GPS receiver"));
        QCOMPARE(second.periphIndex, 6);
        QCOMPARE(second.fullVersionName, QStringLiteral("V8.00-4"));
    }

    void listConfigurations()
    {
        // Expected: first.vrc and SECOND.VRC; a month of 13, a 66-byte file, a link and a .txt
        // name are left out.
        QVERIFY(
            vrcFixture::writeConfigurationFile(configurationFolder + "first.vrc", versionedConfiguration(0)));
        configurationFields second = versionedConfiguration(258);
        second.records.clear();
        // With the records cleared, deviceType carries no version suffix ("Solvik" below), and a
        // yearByte of 0 still lists, with an export year of 1792.
        second.yearByte = 0;
        QVERIFY(vrcFixture::writeConfigurationFile(configurationFolder + "SECOND.VRC", second));
        configurationFields badDate;
        badDate.month = 13;
        QVERIFY(vrcFixture::writeConfigurationFile(configurationFolder + "badDate.vrc", badDate));
        QVERIFY(writeFile(configurationFolder + "short.vrc", QByteArray(66, 'x')));
        QVERIFY(QFile::link(configurationFolder + "first.vrc", configurationFolder + "link.vrc"));
        QVERIFY(vrcFixture::writeConfigurationFile(configurationFolder + "other.txt", second));

        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_ListConfiguration, configurationFolder, results));
        QVERIFY(results.allOnGuiThread);
        QCOMPARE(results.updates.size(), 0);
        QMap<QString, configurationFileInfoStruct> byPath;
        for (const auto& [info, isNew] : results.configurations) {
            QVERIFY(!isNew);
            byPath.insert(info.configurationFilePath, info);
        }
        QCOMPARE(byPath.keys(),
                 (QStringList{configurationFolder + "SECOND.VRC", configurationFolder + "first.vrc"}));
        const configurationFileInfoStruct& first = byPath.value(configurationFolder + "first.vrc");
        QCOMPARE(first.deviceType, QStringLiteral("Solvik - V1.23"));
        QCOMPARE(first.iconPath, QStringLiteral("images/Synch/SolvikIcon.png"));
        QCOMPARE(first.serialNumber, QStringLiteral("800051200000"));
        // The export time is compared as local time.
        QCOMPARE(first.exportDate, QDateTime(QDate(2025, 6, 15), QTime(14, 30), Qt::LocalTime));
        const configurationFileInfoStruct& other = byPath.value(configurationFolder + "SECOND.VRC");
        QCOMPARE(other.deviceType, QStringLiteral("Solvik"));
        QCOMPARE(other.serialNumber, QStringLiteral("8000512258"));
        QCOMPARE(other.exportDate.date().year(), 1792);
    }

    void listingNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("folder");
        // Rows cover a missing folder and a folder holding only a .txt file, for both listing
        // modes; configuration rows keep the trailing slash as init does.
        QTest::newRow("updates, missing folder") << int(handleVrcFile_Thread::Mode_ListUpdate) << "missing";
        QTest::newRow("configurations, missing folder")
            << int(handleVrcFile_Thread::Mode_ListConfiguration) << "missing/";
        QTest::newRow("updates, no vrc") << int(handleVrcFile_Thread::Mode_ListUpdate) << "plain";
        QTest::newRow("configurations, no vrc")
            << int(handleVrcFile_Thread::Mode_ListConfiguration) << "plain/";
    }
    void listingNothing()
    {
        QFETCH(int, mode);
        QFETCH(QString, folder);
        QVERIFY(writeFile(stick->filePath("plain/readme.txt"), "text"));
        workerResults results;
        // folder is relative to the stick, so "missing" names a folder that is never made while
        // "plain" holds only readme.txt.
        QVERIFY(runWorker(mode, stick->filePath(folder), results));
        QCOMPARE(results.updates.size() + results.configurations.size() + results.conflicts.size(), 0);
    }

    // The add mode only copies; the row comes from the watcher's worker on the copy.
    void addUpdateThenReportIt()
    {
        const QString chosen = pc->filePath("pump.vrc");
        updateFields pump;
        pump.periphIndex = 2;
        QVERIFY(vrcFixture::writeUpdateFile(chosen, pump));
        workerResults added;
        // Mode_Add only copies into the update folder and emits nothing; the configuration folder
        // gets no files.
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosen, added));
        QCOMPARE(added.updates.size() + added.configurations.size() + added.conflicts.size(), 0);
        QCOMPARE(readFile(updateFolder + "/pump.vrc"), vrcFixture::updateFile(pump));
        QCOMPARE(QDir(configurationFolder).entryList(QDir::Files), QStringList());

        workerResults reported;
        // The manually-added update mode on the copy reports it once, with isNew true and a device
        // type taken from its peripheral index.
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_updateFileManuallyAdded, updateFolder + "/pump.vrc",
                          reported));
        QCOMPARE(reported.updates.size(), 1);
        QVERIFY(reported.updates.first().second);
        QCOMPARE(reported.updates.first().first.filePath, updateFolder + "/pump.vrc");
        QCOMPARE(reported.updates.first().first.deviceType, QStringLiteral("Update Pump module"));
    }

    void addUpdateOfATakenName()
    {
        // The stick already has boom.vrc at version value 1100 while the chosen boom.vrc has the
        // fixture's default version, so the taken name must give a conflict.
        updateFields older;
        older.versionValue = 1100;
        const QByteArray stickBytes = vrcFixture::updateFile(older);
        QVERIFY(writeFile(updateFolder + "/boom.vrc", stickBytes));
        const QString chosen = pc->filePath("boom.vrc");
        QVERIFY(vrcFixture::writeUpdateFile(chosen));

        auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_Add, chosen);
        // Connected by signature, as the manager does: the list crosses under its registered name.
        QVERIFY(connect(worker, SIGNAL(fileConflict(QList<updateFileInfoStruct>)), this,
                        SLOT(displayFileConflictWindow(QList<updateFileInfoStruct>))));
        QSignalSpy destroyed(worker, &QObject::destroyed);
        QVERIFY(destroyed.wait(10000));

        // Exactly one conflict, stick entry first and chosen entry second, each with its version
        // name and the SHA-1 of its bytes; the stick's file is not overwritten.
        QCOMPARE(conflictsBySignature.size(), 1);
        const QList<updateFileInfoStruct> conflict = conflictsBySignature.first();
        QCOMPARE(conflict.size(), 2);
        QCOMPARE(conflict.at(0).filePath, updateFolder + "/boom.vrc");
        QCOMPARE(conflict.at(0).fullVersionName, QStringLiteral("V11.00-4"));
        QCOMPARE(conflict.at(0).fileHash, sha1(stickBytes));
        QCOMPARE(conflict.at(1).filePath, chosen);
        QCOMPARE(conflict.at(1).fullVersionName, QStringLiteral("V12.03-4"));
        QCOMPARE(conflict.at(1).fileHash, sha1(vrcFixture::updateFile()));
        QCOMPARE(readFile(updateFolder + "/boom.vrc"), stickBytes);
    }

    void addTheSameUpdateAgain()
    {
        // Identical bytes on both sides still give a conflict, with two equal hashes, rather than
        // being passed over.
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/boom.vrc"));
        QVERIFY(vrcFixture::writeUpdateFile(pc->filePath("boom.vrc")));
        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, pc->filePath("boom.vrc"), results));
        QCOMPARE(results.conflicts.size(), 1);
        QCOMPARE(results.conflicts.first().at(0).fileHash, results.conflicts.first().at(1).fileHash);
        QVERIFY(results.allOnGuiThread);
    }

    // The stick's entry still names its file, so that replacing it removes the right one.
    void conflictWithAFileThatIsNoUpdate()
    {
        // The stick's boom.vrc is not an update, yet its conflict entry keeps its path and hash
        // with an empty version name, and the file stays untouched.
        const QByteArray junk("not an update at all");
        QVERIFY(writeFile(updateFolder + "/boom.vrc", junk));
        QVERIFY(vrcFixture::writeUpdateFile(pc->filePath("boom.vrc")));
        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, pc->filePath("boom.vrc"), results));
        QCOMPARE(results.conflicts.size(), 1);
        const QList<updateFileInfoStruct>& conflict = results.conflicts.first();
        QCOMPARE(conflict.at(0).filePath, updateFolder + "/boom.vrc");
        QCOMPARE(conflict.at(0).fileHash, sha1(junk));
        QVERIFY(conflict.at(0).fullVersionName.isEmpty());
        QCOMPARE(conflict.at(1).filePath, pc->filePath("boom.vrc"));
        QCOMPARE(readFile(updateFolder + "/boom.vrc"), junk);
    }

    void addConfigurationUnderFreeName()
    {
        // conf.vrc and conf(2).vrc are taken, so the chosen conf.vrc must land as conf(3).vrc; a
        // taken configuration name gives a new name, not a conflict.
        const QByteArray first = vrcFixture::configurationFile(versionedConfiguration(1));
        const QByteArray second = vrcFixture::configurationFile(versionedConfiguration(2));
        QVERIFY(writeFile(configurationFolder + "conf.vrc", first));
        QVERIFY(writeFile(configurationFolder + "conf(2).vrc", second));
        const QByteArray chosenBytes = vrcFixture::configurationFile(versionedConfiguration(3));
        QVERIFY(writeFile(pc->filePath("conf.vrc"), chosenBytes));

        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, pc->filePath("conf.vrc"), results));
        // The copy emits nothing and the existing files keep their bytes; the update folder stays
        // empty.
        QCOMPARE(results.updates.size() + results.configurations.size() + results.conflicts.size(), 0);
        QCOMPARE(readFile(configurationFolder + "conf.vrc"), first);
        QCOMPARE(readFile(configurationFolder + "conf(2).vrc"), second);
        QCOMPARE(readFile(configurationFolder + "conf(3).vrc"), chosenBytes);
        QCOMPARE(QDir(updateFolder).entryList(QDir::Files), QStringList());

        workerResults reported;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_configurationFileManuallyAdded,
                          configurationFolder + "conf(3).vrc", reported));
        QCOMPARE(reported.configurations.size(), 1);
        const auto& [info, isNew] = reported.configurations.first();
        QVERIFY(isNew);
        // Compared after QDir::cleanPath, the form in which the worker reports the path.
        QCOMPARE(info.configurationFilePath, QDir::cleanPath(configurationFolder + "conf(3).vrc"));
        QCOMPARE(info.serialNumber, QStringLiteral("80005123"));
        QCOMPARE(info.deviceType, QStringLiteral("Solvik - V1.23"));
        QCOMPARE(info.iconPath, QStringLiteral("images/Synch/SolvikIcon.png"));
    }

    void addNeitherKind()
    {
        // 200 bytes of 0xFF are neither kind, so nothing is copied to either folder and nothing is
        // reported.
        QVERIFY(writeFile(pc->filePath("junk.vrc"), QByteArray(200, '\xFF')));
        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, pc->filePath("junk.vrc"), results));
        QCOMPARE(results.updates.size() + results.configurations.size() + results.conflicts.size(), 0);
        QCOMPARE(QDir(configurationFolder).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(updateFolder).entryList(QDir::Files), QStringList());
    }

    // A copy that cannot be made reports nothing and leaves the stick as it was.
    void addCopyFails_data()
    {
        // For each kind of file, its target folder is either missing or an existing file named
        // file.vrc; the configuration rows keep the trailing slash.
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("folder");
        QTest::newRow("update folder missing") << true << "sprayer/missing";
        QTest::newRow("update folder is a file") << true << "sprayer/file.vrc";
        QTest::newRow("configuration folder missing") << false << "missing/";
        QTest::newRow("configuration folder is a file") << false << "sprayer/file.vrc/";
    }
    void addCopyFails()
    {
        QFETCH(bool, update);
        QFETCH(QString, folder);
        // file.vrc gives the "is a file" rows a real file to aim at, and its content shows
        // afterwards that it was not overwritten.
        QVERIFY(writeFile(configurationFolder + "file.vrc", "kept"));
        (update ? myVrcUpdateDirPath : configuration_globalPath) = stick->filePath(folder);
        const QString chosen = pc->filePath("chosen.vrc");
        if (update)
            QVERIFY(vrcFixture::writeUpdateFile(chosen));
        else
            QVERIFY(vrcFixture::writeConfigurationFile(chosen));

        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosen, results));
        QCOMPARE(results.updates.size() + results.configurations.size() + results.conflicts.size(), 0);
        QCOMPARE(readFile(configurationFolder + "file.vrc"), QByteArray("kept"));
        // The sprayer folder must hold only file.vrc and version, so no partial copy and no newly
        // made folder was left behind.
        QCOMPARE(QDir(configurationFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"file.vrc", "version"}));
        QCOMPARE(QDir(updateFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The worker keeps the folders it was made with; a later listing may point them elsewhere.
    void foldersTakenAtConstruction()
    {
        const QString chosen = pc->filePath("boom.vrc");
        QVERIFY(vrcFixture::writeUpdateFile(chosen));
        auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_Add, chosen);
        // The globals change after construction but before the worker runs; mkpath makes the new
        // folder exist, so only the paths taken at construction keep the copy out of it.
        myVrcUpdateDirPath = stick->filePath("elsewhere");
        configuration_globalPath = stick->filePath("elsewhere/");
        QVERIFY(QDir().mkpath(myVrcUpdateDirPath));
        QSignalSpy destroyed(worker, &QObject::destroyed);
        QVERIFY(destroyed.wait(10000));
        QVERIFY(QFileInfo::exists(updateFolder + "/boom.vrc"));
        QVERIFY(!QFileInfo::exists(stick->filePath("elsewhere/boom.vrc")));
    }

    // Names that are not UTF-8 (a Latin-1 "e acute" from a stick written elsewhere) are listed,
    // read and reported by their bytes.
    void namesThatAreNotUtf8()
    {
        // Paths are built from raw name bytes with nativeFileSystem::decodeName and written with
        // byteNamedFiles, so the files on disk carry those exact bytes.
        const QString update = updateFolder + nativeFileSystem::decodeName("/\xe9t\xe9.vrc");
        const QString configuration = configurationFolder + nativeFileSystem::decodeName("caf\xe9.vrc");
        QVERIFY(byteNamedFiles::writeFile(update, vrcFixture::updateFile()));
        QVERIFY(byteNamedFiles::writeFile(configuration,
                                          vrcFixture::configurationFile(versionedConfiguration(7))));

        workerResults listed;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_ListUpdate, updateFolder, listed));
        // Both listings add into one results object, so one row of each kind also shows neither
        // listing reports the other kind.
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_ListConfiguration, configurationFolder, listed));
        QCOMPARE(listed.updates.size(), 1);
        QCOMPARE(listed.updates.first().first.filePath, update);
        QCOMPARE(listed.updates.first().first.fullVersionName, QStringLiteral("V12.03-4"));
        QCOMPARE(listed.configurations.size(), 1);
        QCOMPARE(listed.configurations.first().first.configurationFilePath, configuration);
        QCOMPARE(listed.configurations.first().first.serialNumber, QStringLiteral("80005127"));

        workerResults reported;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_updateFileManuallyAdded, update, reported));
        QVERIFY(
            runWorker(handleVrcFile_Thread::Mode_configurationFileManuallyAdded, configuration, reported));
        QCOMPARE(reported.updates.size(), 1);
        QCOMPARE(reported.updates.first().first.filePath, update);
        QCOMPARE(reported.configurations.size(), 1);
        QCOMPARE(reported.configurations.first().first.configurationFilePath, configuration);
    }

    // A chosen file with such a name is copied, compared and made free by its bytes: the Latin-1
    // name is not the UTF-8 one.
    void addByBytes()
    {
        const QByteArray latin1Name("\xe9t\xe9.vrc");
        // The stick holds the UTF-8 spelling of a name that looks the same; as its bytes differ
        // from the Latin-1 one, adding must not conflict and must write a separate file.
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + QString::fromUtf8("/été.vrc")));
        const QString chosen = pc->path() + '/' + nativeFileSystem::decodeName(latin1Name);
        updateFields newer;
        newer.versionValue = 1300;
        QVERIFY(byteNamedFiles::writeFile(chosen, vrcFixture::updateFile(newer)));
        workerResults added;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosen, added));
        QCOMPARE(added.conflicts.size(), 0);
        const QString copy = updateFolder + '/' + nativeFileSystem::decodeName(latin1Name);
        QCOMPARE(byteNamedFiles::readFile(copy), vrcFixture::updateFile(newer));

        workerResults again;
        // Adding the same chosen file a second time now conflicts with the byte-named copy, which
        // carries the newer bytes' hash.
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosen, again));
        QCOMPARE(again.conflicts.size(), 1);
        QCOMPARE(again.conflicts.first().at(0).filePath, copy);
        QCOMPARE(again.conflicts.first().at(0).fileHash, sha1(vrcFixture::updateFile(newer)));
        QCOMPARE(again.conflicts.first().at(1).filePath, chosen);

        const QString chosenConfiguration = pc->path() + nativeFileSystem::decodeName("/caf\xe9.vrc");
        QVERIFY(byteNamedFiles::writeFile(chosenConfiguration, vrcFixture::configurationFile()));
        // The configuration name is taken by the same bytes, so the added copy must get the (2)
        // suffix, built from those bytes too.
        QVERIFY(byteNamedFiles::writeFile(configurationFolder + nativeFileSystem::decodeName("caf\xe9.vrc"),
                                          "taken"));
        workerResults configuration;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosenConfiguration, configuration));
        QCOMPARE(
            byteNamedFiles::readFile(configurationFolder + nativeFileSystem::decodeName("caf\xe9(2).vrc")),
            vrcFixture::configurationFile());
    }

    // A layout folder that is a symbolic link to a folder outside the stick is neither listed nor
    // read through, nor written into; the folder outside stays as it was.
    void layoutFolderIsALink_data()
    {
        // Either the whole sprayer folder or only its version folder is replaced by a link into
        // outside.
        QTest::addColumn<bool>("sprayerLinked");
        QTest::newRow("sprayer/ is a link") << true;
        QTest::newRow("sprayer/version is a link") << false;
    }
    void layoutFolderIsALink()
    {
        QFETCH(bool, sprayerLinked);
        QTemporaryDir outside;
        QVERIFY(vrcFixture::writeUpdateFile(outside.filePath("version/boom.vrc")));
        QVERIFY(vrcFixture::writeConfigurationFile(outside.filePath("conf.vrc"), versionedConfiguration(1)));
        if (sprayerLinked) {
            QVERIFY(QDir(configurationFolder).removeRecursively());
            QVERIFY(QFile::link(outside.path(), stick->filePath("sprayer")));
        } else {
            QVERIFY(QDir(updateFolder).removeRecursively());
            QVERIFY(QFile::link(outside.filePath("version"), updateFolder));
            // With only version linked, sprayer stays a real folder and gets its own conf.vrc with
            // serial value 2.
            QVERIFY(vrcFixture::writeConfigurationFile(configurationFolder + "conf.vrc",
                                                       versionedConfiguration(2)));
        }
        const QString chosenUpdate = pc->filePath("boom.vrc");
        QVERIFY(vrcFixture::writeUpdateFile(chosenUpdate));
        const QString chosenConfiguration = pc->filePath("conf.vrc");
        QVERIFY(vrcFixture::writeConfigurationFile(chosenConfiguration, versionedConfiguration(3)));

        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_ListUpdate, updateFolder, results));
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_updateFileManuallyAdded, updateFolder + "/boom.vrc",
                          results));
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosenUpdate, results));
        // Through a linked version folder nothing is listed, reported, added or put into conflict.
        QCOMPARE(results.updates.size() + results.conflicts.size(), 0);

        QVERIFY(runWorker(handleVrcFile_Thread::Mode_ListConfiguration, configurationFolder, results));
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_configurationFileManuallyAdded,
                          configurationFolder + "conf.vrc", results));
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosenConfiguration, results));
        // With sprayer linked no configuration is seen at all; otherwise the real conf.vrc is
        // reported by the listing and by the manual mode, and the chosen file lands as
        // conf(2).vrc.
        QCOMPARE(results.configurations.size(), sprayerLinked ? 0 : 2);
        for (const auto& [info, isNew] : results.configurations) {
            Q_UNUSED(isNew);
            QCOMPARE(info.serialNumber, QStringLiteral("80005122"));
        }
        if (!sprayerLinked)
            QCOMPARE(readFile(configurationFolder + "conf(2).vrc"), readFile(chosenConfiguration));

        // outside must hold exactly what it started with, so nothing was written through either
        // link.
        QCOMPARE(byteNamedFiles::entries(outside.path()), (QStringList{"conf.vrc", "version"}));
        QCOMPARE(byteNamedFiles::entries(outside.filePath("version")), QStringList{"boom.vrc"});
        QCOMPARE(readFile(outside.filePath("version/boom.vrc")), vrcFixture::updateFile());
    }

    // A copy that the stick cannot take whole fails part-way and leaves nothing on the stick.
    void addOntoAFullFatStick_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("update file") << true;
        QTest::newRow("configuration") << false;
    }
    void addOntoAFullFatStick()
    {
        QFETCH(bool, update);
        // Skipped where no FAT stick can be made or mounted.
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        const QString fat = media.mountFatStick(QStringLiteral("FULL"), QString(), 1024);
        if (fat.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        selectedUsbDrivePath = fat;
        configuration_globalPath = fat + "sprayer/";
        myVrcUpdateDirPath = fat + "sprayer/version";
        QVERIFY(QDir().mkpath(myVrcUpdateDirPath));

        const QString chosen = pc->filePath("big.vrc");
        if (update) {
            updateFields big;
            // The chosen file is 2 MiB (2 * 1024 * 1024 bytes), which the test expects this stick
            // not to take whole.
            big.size = 2 * 1024 * 1024;
            QVERIFY(vrcFixture::writeUpdateFile(chosen, big));
        } else {
            configurationFields big = versionedConfiguration(4);
            big.size = 2 * 1024 * 1024;
            QVERIFY(vrcFixture::writeConfigurationFile(chosen, big));
        }
        // Free space must match before and after, so no bytes of a partial copy stay allocated.
        const qint64 freeBefore = QStorageInfo(fat).bytesAvailable();
        workerResults results;
        QVERIFY(runWorker(handleVrcFile_Thread::Mode_Add, chosen, results));
        QCOMPARE(results.updates.size() + results.configurations.size() + results.conflicts.size(), 0);
        // Only the version folder remains in sprayer, and it is empty.
        QCOMPARE(byteNamedFiles::entries(configuration_globalPath), QStringList{"version"});
        QCOMPARE(byteNamedFiles::entries(myVrcUpdateDirPath), QStringList());
        QCOMPARE(QStorageInfo(fat).bytesAvailable(), freeBefore);
    }

    void manuallyAddedUpdate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("valid");
        // Modes 7 and -1 are expected to act like the update manually-added mode; a bad checksum
        // reports nothing.
        QTest::newRow("mode 4") << int(handleVrcFile_Thread::Mode_updateFileManuallyAdded) << true;
        QTest::newRow("mode 7 works as 4") << 7 << true;
        QTest::newRow("mode -1 works as 4") << -1 << true;
        QTest::newRow("mode 4, corrupted")
            << int(handleVrcFile_Thread::Mode_updateFileManuallyAdded) << false;
    }
    void manuallyAddedUpdate()
    {
        QFETCH(int, mode);
        QFETCH(bool, valid);
        updateFields fields;
        fields.periphIndex = 19;
        fields.goodSum = valid;
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/bar.vrc", fields));
        workerResults results;
        QVERIFY(runWorker(mode, updateFolder + "/bar.vrc", results));
        QCOMPARE(results.configurations.size() + results.conflicts.size(), 0);
        QCOMPARE(results.updates.size(), valid ? 1 : 0);
        if (valid) {
            QVERIFY(results.updates.first().second);
            QCOMPARE(results.updates.first().first.filePath, updateFolder + "/bar.vrc");
            QCOMPARE(results.updates.first().first.deviceType, QStringLiteral("Update Light bar"));
            // The thread check is only made when a row was reported.
            QVERIFY(results.allOnGuiThread);
        }
    }

    void manuallyAddedConfigurationThatIsNone()
    {
        configurationFields fields;
        // An hour of 24, an empty file and a file that does not exist must each report nothing.
        fields.hour = 24;
        QVERIFY(vrcFixture::writeConfigurationFile(configurationFolder + "late.vrc", fields));
        QVERIFY(writeFile(configurationFolder + "empty.vrc"));
        for (const QString name : {"late.vrc", "empty.vrc", "absent.vrc"}) {
            workerResults results;
            QVERIFY(runWorker(handleVrcFile_Thread::Mode_configurationFileManuallyAdded,
                              configurationFolder + name, results));
            QCOMPARE(results.configurations.size() + results.updates.size(), 0);
        }
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestHandleVrcFile_Thread)
#include "TestHandleVrcFile_Thread.moc"
