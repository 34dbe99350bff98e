/*
 * Runs one folderCheckWorker at a time on real folders of a temporary stick and records every
 * signal it sends. init builds the stick with sprayer/version and points the shared path globals
 * at it; cleanup clears them again. runCheck connects the worker's configuration, update and
 * archive signals through a local context object, then waits for the worker to destroy itself. The
 * tests check which files are reported, that each report is new and arrives on the test's thread,
 * and that archives come first.
 */
#include "manager/rules/folderCheckWorker.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "workers/fileInfoMetaTypes.h"

#include "support/baseTestMain.h"
#include "support/logCatcher.h"
#include "support/stickFixture.h"
#include "support/testFolders.h"
#include "support/vrcFixture.h"

#include <QSignalSpy>

namespace {
using vrcFixture::configuration;
} // namespace

// One folder check in its own thread on a real folder: what it reads, what it hands back and what
// it leaves alone.
class TestFolderCheckWorker : public QObject
{
    Q_OBJECT
private:
    // Recreated for each test, so every check sees only the files that test wrote.
    std::unique_ptr<stickFixture> stick;
    QString configurationFolder;
    QString updateFolder;

    // In arrival order: "configuration <name>", "update <name>", "archives <names>".
    struct reports
    {
        // Entries look like "configuration N1.vrc" or "archives E.qcf F.qcf".
        QStringList order;
        QList<configurationFileInfoStruct> configurations;
        QList<updateFileInfoStruct> updates;
        // Both flags start true; one report that is not new, or that runs on another thread,
        // clears them for good.
        bool allNew = true;
        bool allOnGuiThread = true;
    };

    bool runCheck(int mode, const folderCheck::request& check, reports& seen)
    {
        // The test never deletes the worker; it relies on the worker deleting itself and waits for
        // that below.
        auto* worker = new folderCheckWorker(mode, check);
        // Every connection has this local object as its receiver, so all of them drop when
        // runCheck returns and no handler can reach the dead locals later.
        QObject context;
        const auto note = [&seen, this](const QString& what, bool isNew) {
            seen.order << what;
            seen.allNew = seen.allNew && isNew;
            // The context lives on the test's thread, so emissions from the worker's thread are
            // queued to it; the flag checks that each handler ran here.
            seen.allOnGuiThread = seen.allOnGuiThread && QThread::currentThread() == thread();
        };
        connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, &context,
                [&, note](const configurationFileInfoStruct& info, bool isNew) {
                    note(QStringLiteral("configuration ") + QFileInfo(info.configurationFilePath).fileName(),
                         isNew);
                    seen.configurations << info;
                });
        connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, &context,
                [&, note](const updateFileInfoStruct& info, bool isNew) {
                    note(QStringLiteral("update ") + QFileInfo(info.filePath).fileName(), isNew);
                    seen.updates << info;
                });
        connect(worker, &folderCheckWorker::archivesFound, &context, [&, note](const QStringList& paths) {
            QStringList names;
            // Paths are made relative by dropping the folder and one separator: folder
            // ".../sprayer" and path ".../sprayer/E.qcf" give "E.qcf".
            for (const QString& path : paths)
                names << path.mid(check.folder.size() + 1);
            note(QStringLiteral("archives ") + names.join(QLatin1Char(' ')), true);
        });
        // wait spins the event loop, delivering the queued reports until the worker is destroyed;
        // after 20 seconds it gives false.
        QSignalSpy destroyed(worker, &QObject::destroyed);
        return destroyed.wait(20000);
    }

private Q_SLOTS:
    void initTestCase() { registerFileInfoMetaTypes(); }

    void init()
    {
        stick = std::make_unique<stickFixture>();
        QVERIFY(stick->addFolder(QStringLiteral("sprayer/version")));
        // The configuration folder ends with a slash and the update folder does not, which is why
        // later paths add '/' only to the latter.
        selectedUsbDrivePath = stick->root();
        configurationFolder = stick->path(QStringLiteral("sprayer/"));
        updateFolder = stick->path(QStringLiteral("sprayer/version"));
        configuration_globalPath = configurationFolder;
        myVrcUpdateDirPath = updateFolder;
    }

    void cleanup()
    {
        stick.reset();
        selectedUsbDrivePath.clear();
        configuration_globalPath.clear();
        myVrcUpdateDirPath.clear();
    }

    // The configuration folder: listed names are not read again, new sound files are reported as
    // new in one pass, exports go back first, and what is no file for the check is left alone.
    void configurationFolderCheck()
    {
        // A second stick holds the link's target, outside the folder that is checked.
        stickFixture away;
        QVERIFY(away.addConfiguration(QStringLiteral("C.vrc")));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/L1.vrc"), configuration(1)));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/L2.qcf"), "listed export"));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/N1.vrc"), configuration(2)));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/N2.vrc"), configuration(3)));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/E.qcf"), "new export"));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/F.qcf"), "new export"));
        // An empty file, a name in capitals, a text file, a folder and a link all end up reported
        // nothing.
        QVERIFY(stick->addFile(QStringLiteral("sprayer/EMPTY.vrc")));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/SHOUT.VRC"), configuration(4)));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/notes.txt"), configuration(5)));
        QVERIFY(stick->addFolder(QStringLiteral("sprayer/DIR.vrc")));
        QVERIFY(stick->addLink(QStringLiteral("sprayer/LINK.vrc"), away.path(QStringLiteral("C.vrc"))));

        reports seen;
        // The request gives the folder, its name patterns, the claiming extensions and the paths
        // already listed.
        QVERIFY(runCheck(handleVrcFile_Thread::Mode_configurationFileManuallyAdded,
                         {stick->path(QStringLiteral("sprayer")),
                          {QStringLiteral("*.vrc"), QStringLiteral("*.qcf")},
                          {QStringLiteral(".vrc"), QStringLiteral(".qcf")},
                          {configurationFolder + "L1.vrc", configurationFolder + "L2.qcf"}},
                         seen));
        QVERIFY(seen.allNew);
        QVERIFY(seen.allOnGuiThread);
        // Three reports: one archives report for E and F, and one configuration each for N1 and
        // N2.
        QCOMPARE(seen.order.size(), 3);
        const QStringList archives = seen.order.first().split(QLatin1Char(' '));
        QCOMPARE(archives.first(), QStringLiteral("archives"));
        // Compared as sets, since the order within the folder is not fixed.
        QCOMPARE(QSet<QString>(archives.cbegin() + 1, archives.cend()), (QSet<QString>{"E.qcf", "F.qcf"}));
        QCOMPARE(QSet<QString>(seen.order.cbegin() + 1, seen.order.cend()),
                 (QSet<QString>{"configuration N1.vrc", "configuration N2.vrc"}));
        for (const configurationFileInfoStruct& info : std::as_const(seen.configurations)) {
            QCOMPARE(QFileInfo(info.configurationFilePath).path() + '/', configurationFolder);
            QCOMPARE(info.deviceType, QStringLiteral("Solvik"));
        }
    }

    // The update folder: every name is compared, ".vrc" files are read as updates, and a file that
    // is no update gets no report.
    void updateFolderCheck()
    {
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/LISTED.vrc"));
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/NEW.vrc"));
        vrcFixture::updateFields badSum;
        // This update file's checksum is wrong, so it must get no report.
        badSum.goodSum = false;
        QVERIFY(vrcFixture::writeUpdateFile(updateFolder + "/BAD.vrc", badSum));
        QVERIFY(testFolders::writeFile(updateFolder + "/readme.txt", "text"));

        reports seen;
        // The pattern "*" lists every name, so readme.txt is compared too, but no extension claims
        // it.
        QVERIFY(runCheck(
            handleVrcFile_Thread::Mode_updateFileManuallyAdded,
            {updateFolder, {QStringLiteral("*")}, {QStringLiteral(".vrc")}, {updateFolder + "/LISTED.vrc"}},
            seen));
        QCOMPARE(seen.order, QStringList{"update NEW.vrc"});
        QVERIFY(seen.allNew);
        QCOMPARE(seen.updates.first().filePath, updateFolder + "/NEW.vrc");
    }

    // The root's packages only go back; nothing is read. The same names as listed, in the same
    // order or another, give nothing and log no new names.
    void packagesAndNothingNew()
    {
        QVERIFY(stick->addFile(QStringLiteral("a.quf"), "package"));
        QVERIFY(stick->addFile(QStringLiteral("b.quf"), "package"));
        QVERIFY(stick->addFile(QStringLiteral("c.vrc"), configuration(1)));
        const QString root = stick->path(QStringLiteral(""));
        // The root loses its trailing slash here, while the listed paths below keep it between
        // root and name.
        const folderCheck::request packages{
            root.chopped(1), {QStringLiteral("*.quf")}, {QStringLiteral(".quf")}, {}};
        reports seen;
        QVERIFY(runCheck(handleVrcFile_Thread::Mode_updateFileManuallyAdded, packages, seen));
        // One archives report for both packages; c.vrc matches no "*.quf" pattern.
        QCOMPARE(seen.order.size(), 1);
        const QStringList names = seen.order.first().split(QLatin1Char(' '));
        QCOMPARE(QSet<QString>(names.cbegin() + 1, names.cend()), (QSet<QString>{"a.quf", "b.quf"}));

        // Captures the log for both runs below, so the check after the loop sees anything they
        // wrote.
        const logCatcher log;
        for (const QStringList& listed :
             {QStringList{root + "a.quf", root + "b.quf"}, QStringList{root + "b.quf", root + "a.quf"}}) {
            // Only the listed paths change, once in the stick's order and once reversed; both must
            // report nothing.
            folderCheck::request again = packages;
            again.listedPaths = listed;
            reports none;
            QVERIFY(runCheck(handleVrcFile_Thread::Mode_updateFileManuallyAdded, again, none));
            QCOMPARE(none.order, QStringList());
        }
        QVERIFY(!log.has({"manualyAddedFile_SetList"}));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestFolderCheckWorker)
#include "TestFolderCheckWorker.moc"
