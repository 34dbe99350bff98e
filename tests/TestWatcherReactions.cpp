#include "manager/flows/watcherReactions.h"

#include "app/globals.h"
#include "manager/archives/quorixArchive.h"
#include "manager/rules/workerQueue.h"
#include "platform/stickWatcher.h"
#include "workers/fileInfoMetaTypes.h"
#include "workers/fileWorkerThread.h"

#include "support/logCatcher.h"
#include "support/objectStickFixture.h"
#include "support/testMain.h"
#include "support/vrcFixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace {
// What the reactions ask of the window, written down in order: "configuration <path>",
// "update <path>", "archive <path> export|package", "caption <tab>", "buttons", "licences",
// "space". The rows queued behind the listing are taken at once.
class windowStandIn : public watcherReactions::host
{
public:
    QStringList calls;
    bool listing = false;
    QSet<QString> inChain;

    bool listingUnderWay(const QString&) const override { return listing; }
    void queueRow(std::function<void()> row) override { row(); }
    void appendConfigurationRow(const configurationFileInfoStruct& info, bool) override
    {
        calls << QStringLiteral("configuration ") + info.configurationFilePath;
    }
    void appendUpdateRow(const updateFileInfoStruct& info, bool) override
    {
        calls << QStringLiteral("update ") + info.filePath;
    }
    void takeUpArchive(const QString& path, bool isPackage) override
    {
        calls << QStringLiteral("archive ") + path + (isPackage ? " package" : " export");
    }
    bool archiveInChain(const QString& stickPath) const override { return inChain.contains(stickPath); }
    void tabRowsGone(int tab) override { calls << QStringLiteral("caption ") + QString::number(tab); }
    void rowsGone() override { calls << QStringLiteral("buttons"); }
    void licencesGone() override { calls << QStringLiteral("licences"); }
    void watchedFilesChanged() override { calls << QStringLiteral("space"); }

    QStringList takenUp() const
    {
        QStringList rows;
        for (const QString& call : calls)
            if (call.startsWith(QLatin1String("configuration ")) ||
                call.startsWith(QLatin1String("update ")) || call.startsWith(QLatin1String("archive ")))
                rows << call;
        return rows;
    }
};
} // namespace

// The reactions to the stick watcher without the manager's window: a stand-in for the window, a
// plain folder as the stick, the real watcher's notices and the real folder-check workers.
class TestWatcherReactions : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    std::unique_ptr<windowStandIn> window;
    std::unique_ptr<QObject> owner;
    watcherReactions* reactions = nullptr;

    QTimer* checkTimer() const { return owner->findChild<QTimer*>(QStringLiteral("directoryChangeTimer")); }
    workerQueue* checkWorkers() const
    {
        return owner->findChild<workerQueue*>(QStringLiteral("newFileWorkers"));
    }
    bool idle() const
    {
        return !checkTimer()->isActive() && checkWorkers()->live() == 0 && checkWorkers()->waiting() == 0;
    }

    void open()
    {
        owner = std::make_unique<QObject>();
        reactions = new watcherReactions(stick->tabs, stick->layout, *window, owner.get());
    }

    void listConfiguration(const QString& path)
    {
        configurationFileInfoStruct record;
        record.configurationFilePath = path;
        stick->tabs.configurationTab.append(record, {QFileInfo(path).fileName()}, false);
    }

private Q_SLOTS:
    void initTestCase() { registerFileInfoMetaTypes(); }

    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        QVERIFY(stick->addFolder(QStringLiteral("sprayer/version")));
        QVERIFY(stick->addFolder(QStringLiteral("shape")));
        QVERIFY(stick->addFolder(QStringLiteral("localizedSpraying")));
        stick->setListedFolders();
        window = std::make_unique<windowStandIn>();
    }

    void cleanup()
    {
        owner.reset();
        reactions = nullptr;
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
        window.reset();
        stick.reset();
    }

    // The layout's folders are watched; the timer and the workers keep the names by which the
    // manager's tests find them.
    void watchesTheLayout()
    {
        open();
        const QStringList watched = reactions->watcher()->directories();
        const QStringList folders = stick->layout.watchedDirectories();
        QCOMPARE(QSet<QString>(watched.cbegin(), watched.cend()),
                 QSet<QString>(folders.cbegin(), folders.cend()));
        QVERIFY(checkTimer());
        QCOMPARE(checkTimer()->interval(), 500);
        QVERIFY(checkWorkers());
    }

    // A file another program puts on the stick: its folder's notice leads to one check, which
    // hands each kind of new file to its claimant and leaves the listed ones alone.
    void newFilesTakenUp_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("taken");

        QTest::newRow("Solvik configuration")
            << "sprayer/NEW.vrc" << vrcFixture::configuration(7) << "configuration sprayer/NEW.vrc";
        QTest::newRow("Quorix export")
            << "sprayer/NEW.qcf" << QByteArray("export") << "archive sprayer/NEW.qcf export";
        QTest::newRow("Solvik update")
            << "sprayer/version/NEW.vrc" << vrcFixture::updateFile() << "update sprayer/version/NEW.vrc";
        QTest::newRow("Quorix package") << "NEW.quf" << QByteArray("package") << "archive NEW.quf package";
    }

    void newFilesTakenUp()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, taken);
        QVERIFY(stick->addConfiguration(QStringLiteral("sprayer/LISTED.vrc")));
        listConfiguration(stick->path(QStringLiteral("sprayer/LISTED.vrc")));
        open();

        logCatcher log;
        QVERIFY(stick->addFile(file, content));
        QTRY_VERIFY(checkTimer()->isActive());
        QTRY_VERIFY(!window->takenUp().isEmpty());
        QTRY_VERIFY(idle());
        QVERIFY(log.has({"processDirectoryChanged()"}));
        const QString expected = taken.replace(file, stick->path(file));
        QCOMPARE(window->takenUp(), QStringList{expected});
    }

    // The manager's own rename causes one folder notice, which starts no check; a rename that
    // failed leaves the next notice to be news.
    void ownRenameIgnored()
    {
        open();
        const QString folder = configuration_globalPath;
        logCatcher log;
        reactions->markJustRenamed();
        reactions->displayDirectoryChange(folder);
        QVERIFY(log.has({"Do not do anything ... file just renamed !"}));
        QVERIFY(!checkTimer()->isActive());
        reactions->displayDirectoryChange(folder);
        QVERIFY(checkTimer()->isActive());
        checkTimer()->stop();

        reactions->markJustRenamed();
        reactions->forgetRename();
        reactions->displayDirectoryChange(folder);
        QVERIFY(checkTimer()->isActive());
    }

    // While the listing still reports the folder, a check would take its files for new: it waits
    // another 500 ms, until the listing is done.
    void checkWaitsForTheListing()
    {
        QVERIFY(stick->addConfiguration(QStringLiteral("sprayer/NEW.vrc")));
        open();
        window->listing = true;
        logCatcher log;
        reactions->checkConfigurationFolder();
        QVERIFY(log.has({"the listing still reports", "sprayer/"}));
        QVERIFY(checkTimer()->isActive());
        QCOMPARE(checkWorkers()->live() + checkWorkers()->waiting(), 0);

        window->listing = false;
        QTRY_COMPARE(window->takenUp(), QStringList{"configuration " + stick->path("sprayer/NEW.vrc")});
    }

    // An archive that a chain still reads is left to it, and its folder is checked again once
    // that chain is done; a check whose worker still runs is followed by another.
    void archiveInChainLeftToIt()
    {
        const QString archive = stick->path(QStringLiteral("sprayer/BUSY.qcf"));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/BUSY.qcf"), "export"));
        open();
        window->inChain << quorixArchive::stickPathOf(archive);
        reactions->checkConfigurationFolder();
        QTRY_VERIFY(idle());
        QVERIFY(window->takenUp().isEmpty());

        window->inChain.clear();
        reactions->claimEnded(quorixArchive::stickPathOf(archive));
        QVERIFY(checkTimer()->isActive());
        QTRY_COMPARE(window->takenUp(), QStringList{"archive " + archive + " export"});
        QTRY_VERIFY(idle());

        // Only a claimant that was left a file brings its folder back.
        reactions->claimEnded(quorixArchive::stickPathOf(archive));
        QVERIFY(!checkTimer()->isActive());

        logCatcher log;
        reactions->checkConfigurationFolder();
        reactions->checkConfigurationFolder();
        QVERIFY(log.has({"still runs: checked again after it"}));
        QTRY_COMPARE(window->takenUp().size(), 3);
        QTRY_VERIFY(idle());
        QCOMPARE(window->takenUp().size(), 3);
    }

    // Files that leave the stick lose their rows in one batch: each tab's caption once, the
    // buttons once, the licence label once, and the files are no longer watched.
    void goneFilesLoseTheirRows()
    {
        const QString kept = stick->path(QStringLiteral("sprayer/KEPT.vrc"));
        const QString gone = stick->path(QStringLiteral("sprayer/GONE.vrc"));
        const QString update = stick->path(QStringLiteral("sprayer/version/UPD.vrc"));
        const QString licence = stick->path(QStringLiteral("KEY.LIC"));
        QVERIFY(stick->addConfiguration(QStringLiteral("sprayer/KEPT.vrc")));
        QVERIFY(stick->addConfiguration(QStringLiteral("sprayer/GONE.vrc")));
        QVERIFY(stick->addUpdate(QStringLiteral("sprayer/version/UPD.vrc")));
        QVERIFY(stick->addFile(QStringLiteral("KEY.LIC"), "licence"));
        open();
        listConfiguration(kept);
        listConfiguration(gone);
        updateFileInfoStruct record;
        record.filePath = update;
        stick->tabs.updateTab.append(record, {QStringLiteral("UPD.vrc")}, false);
        stick->tabs.licFileInfoList << QFileInfo(licence);
        for (const QString& path : {kept, gone, update, licence})
            reactions->addFileToSystemWatcher(path);
        QCOMPARE(window->calls, QStringList(4, QStringLiteral("space")));
        window->calls.clear();

        QVERIFY(QFile::remove(gone));
        QVERIFY(QFile::remove(update));
        QVERIFY(QFile::remove(licence));
        QTRY_COMPARE(stick->tabs.licFileInfoList.size(), 0);
        QTRY_COMPARE(stick->tabs.updateTab.count(), 0);
        QTRY_COMPARE(stick->tabs.configurationTab.count(), 1);
        QCOMPARE(stick->tabs.configurationTab.records().first().configurationFilePath, kept);
        QCOMPARE(reactions->watcher()->files(), QStringList{kept});
        const QStringList drops = window->calls.filter(QRegularExpression("^(caption|buttons|licences)"));
        QCOMPARE(drops.count(QStringLiteral("licences")), 1);
        QCOMPARE(drops.count(QStringLiteral("caption 0")), 1);
        QCOMPARE(drops.count(QStringLiteral("caption 1")), 1);
        QVERIFY(drops.count(QStringLiteral("buttons")) >= 1);
        QVERIFY(drops.count(QStringLiteral("buttons")) <= 2);
        QVERIFY(window->calls.contains(QStringLiteral("space")));

        // A notice of a file that no row lists changes nothing.
        window->calls.clear();
        reactions->displayFileChange(stick->path(QStringLiteral("sprayer/OTHER.vrc")));
        QVERIFY(window->calls.isEmpty());
    }

    // Once the eject has the watcher, nothing noticed or found starts work on the stick, and the
    // checks that waited are dropped.
    void ejectStopsTheReactions()
    {
        QVERIFY(stick->addFile(QStringLiteral("sprayer/LEFT.qcf"), "export"));
        open();
        const QString folder = configuration_globalPath;
        reactions->displayDirectoryChange(folder);
        QVERIFY(checkTimer()->isActive());
        reactions->stopChecks();
        QVERIFY(!checkTimer()->isActive());

        window->inChain << stick->path(QStringLiteral("sprayer/LEFT.qcf"));
        reactions->checkConfigurationFolder();
        QTRY_VERIFY(idle());
        reactions->stopChecks();
        reactions->claimEnded(stick->path(QStringLiteral("sprayer/LEFT.qcf")));
        QVERIFY(!checkTimer()->isActive());

        std::unique_ptr<fileWatcher> taken(reactions->takeWatcher());
        QVERIFY(taken);
        QVERIFY(!reactions->watcher());
        window->calls.clear();
        window->inChain.clear();
        reactions->displayDirectoryChange(folder);
        QVERIFY(!checkTimer()->isActive());
        reactions->addFileToSystemWatcher(stick->path(QStringLiteral("sprayer/LEFT.qcf")));
        reactions->removeFileFromSystemWatcher(stick->path(QStringLiteral("sprayer/LEFT.qcf")));
        QVERIFY(window->calls.isEmpty());
        // A file that went is reported as gone without the watcher.
        QVERIFY(reactions->watchedWhileOnStick(stick->path(QStringLiteral("sprayer/LEFT.qcf"))));
        QVERIFY(!reactions->watchedWhileOnStick(stick->path(QStringLiteral("sprayer/NONE.qcf"))));
    }
};

TILLVANE_TEST_MAIN(TestWatcherReactions)
#include "TestWatcherReactions.moc"
