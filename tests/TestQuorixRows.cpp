#include "manager/archives/quorixRows.h"

#include "app/globals.h"
#include "manager/archives/archiveChains.h"

#include "support/objectStickFixture.h"
#include "support/quorixArchiveFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// What the rows ask of their window, written down in order; the rows land in real tabs.
class windowStandIn : public quorixRows::host
{
public:
    explicit windowStandIn(fileTabs& tabs) : tabModel(tabs) {}

    fileTabs& tabModel;
    QStringList calls;
    // Paths that are gone by the time their row would be made.
    QStringList goneFromStick;

    void addConfigurationRow(const configurationFileInfoStruct& info, bool isNew) override
    {
        calls << QStringLiteral("configuration %1 %2").arg(info.configurationFilePath).arg(isNew);
        tabModel.configurationTab.append(info, {}, isNew);
    }
    void addUpdateRow(const updateFileInfoStruct& info, bool isNew) override
    {
        calls << QStringLiteral("update %1 %2 %3").arg(info.filePath, info.fullVersionName).arg(isNew);
        tabModel.updateTab.append(info, {}, isNew);
    }
    void refreshCaption(int tab) override { calls << QStringLiteral("caption %1").arg(tab); }
    void highlightNewFiles(int tab) override { calls << QStringLiteral("highlight %1").arg(tab); }
    void watchStickFile(const QString& path) override { calls << QStringLiteral("watch ") + path; }
    bool watchWhileOnStick(const QString& path) override { return !goneFromStick.contains(path); }
    void refreshFreeSpace() override { calls << QStringLiteral("free space"); }
    // The copy runs at once here: the lane is the window's.
    void copyToStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                     std::function<void(const QString& copied)> done) override
    {
        calls << QStringLiteral("copy");
        done(copy([] { return false; }));
    }
    void queueEntryDone(QObject* queueEntry) override
    {
        calls << QStringLiteral("entry %1").arg(queueEntry->objectName());
    }
    void archiveClaimEnded(const QString& stickPath) override
    {
        calls << QStringLiteral("claimant ") + stickPath;
    }
    void stickWriteEnded() override { calls << QStringLiteral("writes"); }
};
} // namespace

// The Quorix rows without the manager: real tabs, a real folder as the stick, the real archiver
// and chains, and a stand-in for the window. Each readable archive gets one row, in the window's
// order of steps; what cannot be read, or went, gets none, and every chain's end reaches the window.
class TestQuorixRows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    QString root;
    QString sprayer;
    std::unique_ptr<windowStandIn> window;
    std::unique_ptr<quorixRows> rows;

    // Runs the step until every chain it started has ended.
    bool untilChainsEnd(const std::function<void()>& step, int chains)
    {
        QSignalSpy ended(&rows->chains(), &archiveChains::chainEnded);
        step();
        while (ended.size() < chains)
            if (!ended.wait(30000))
                return false;
        return rows->chains().count() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (quorixArchiveFixture::archiver().isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7-Zip archiver (p7zip-full)")));
    }

    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        root = stick->root();
        sprayer = root + QStringLiteral("sprayer/");
        QVERIFY(stick->addFolder(QStringLiteral("sprayer")));
        window = std::make_unique<windowStandIn>(stick->tabs);
        rows = std::make_unique<quorixRows>(stick->tabs, stick->layout, *window);
    }

    void cleanup()
    {
        rows.reset();
        window.reset();
        stick.reset();
    }

    // The chains are the rows' own, findable by name from whatever owns the rows.
    void chainsAreFindable()
    {
        QObject owner;
        auto* owned = new quorixRows(stick->tabs, stick->layout, *window, &owner);
        QCOMPARE(owner.findChild<archiveChains*>(QStringLiteral("quorixChains")), &owned->chains());
    }

    // The listing reads each export and package as it is on the stick, not as new: its row, its
    // watch and its caption, then the chain's end; a corrupted export gets no row.
    void listingMakesOldRows()
    {
        QVERIFY(quorixArchiveFixture::makeExport(sprayer + QStringLiteral("good.qcf"), {{"a.bin", "alpha"}}));
        QVERIFY(quorixArchiveFixture::makeArchive(
            sprayer + QStringLiteral("bad.qcf"),
            {{"qcfInfo.txt",
              quorixArchiveFixture::qcfInfoFor({{"a.bin", "alpha"}}, "SN2", "05-11-2020-08-04")},
             {"a.bin", "tampered"}},
            QStringLiteral("7z")));
        QVERIFY(untilChainsEnd([this] { rows->listQcfFile(); }, 2));
        QCOMPARE(configuration_globalPath, sprayer);
        const QString good = sprayer + QStringLiteral("good.qcf");
        QCOMPARE(stick->tabs.configurationTab.count(), 1);
        QCOMPARE(stick->tabs.configurationTab.records().at(0).configurationFilePath, good);
        QCOMPARE(stick->tabs.configurationTab.records().at(0).serialNumber, QStringLiteral("SN1"));
        QCOMPARE(window->calls.filter(QStringLiteral("configuration")),
                 QStringList{QStringLiteral("configuration %1 0").arg(good)});
        const int row = window->calls.indexOf(QStringLiteral("configuration %1 0").arg(good));
        QCOMPARE(window->calls.mid(row, 3),
                 (QStringList{QStringLiteral("configuration %1 0").arg(good), QStringLiteral("watch ") + good,
                              QStringLiteral("caption 0")}));
        QCOMPARE(window->calls.count(QStringLiteral("writes")), 2);
        QVERIFY(window->calls.contains(QStringLiteral("claimant ") + sprayer + QStringLiteral("bad.qcf")));
        QVERIFY(!window->calls.contains(QStringLiteral("free space")));

        window->calls.clear();
        QVERIFY(quorixArchiveFixture::makePackage(root + QStringLiteral("upd.quf"), {{"fw.bin", "fw"}},
                                                  QStringLiteral("3_02_1.htm")));
        QVERIFY(untilChainsEnd([this] { rows->listQufFile(); }, 1));
        QCOMPARE(rootDirectory_globalPath, root);
        const QString package = root + QStringLiteral("upd.quf");
        QCOMPARE(window->calls,
                 (QStringList{QStringLiteral("update %1 V3.02-1 0").arg(package),
                              QStringLiteral("watch ") + package, QStringLiteral("caption 1"),
                              QStringLiteral("claimant ") + package, QStringLiteral("writes")}));
    }

    // An added export is copied under a free name beside the one of the same name, read as new, and
    // the stick card's free space follows; the first file is left as it was.
    void addedExportTakesAFreeName()
    {
        QTemporaryDir pc;
        QVERIFY(pc.isValid());
        const QString source = pc.filePath(QStringLiteral("conf.qcf"));
        QVERIFY(quorixArchiveFixture::makeExport(source, {{"a.bin", "alpha"}}, QStringLiteral("SN7")));
        QVERIFY(testFolders::writeFile(sprayer + QStringLiteral("conf.qcf"), "taken"));
        QVERIFY(untilChainsEnd([&] { rows->addNewQcfFile(QFileInfo(source)); }, 1));
        const QString copied = sprayer + QStringLiteral("conf(2).qcf");
        QCOMPARE(testFolders::readFile(copied), testFolders::readFile(source));
        QCOMPARE(testFolders::readFile(sprayer + QStringLiteral("conf.qcf")), QByteArray("taken"));
        QCOMPARE(window->calls,
                 (QStringList{QStringLiteral("copy"), QStringLiteral("configuration %1 1").arg(copied),
                              QStringLiteral("watch ") + copied, QStringLiteral("caption 0"),
                              QStringLiteral("free space"), QStringLiteral("claimant ") + copied,
                              QStringLiteral("writes")}));
    }

    // A copied package is read as new: highlighted, its queue entry done with its chain.
    void copiedPackageEndsItsQueueEntry()
    {
        const QString package = root + QStringLiteral("new.quf");
        QVERIFY(quorixArchiveFixture::makePackage(package, {{"fw.bin", "fw"}}, QStringLiteral("1_0.htm")));
        QObject entry;
        entry.setObjectName(QStringLiteral("copy"));
        QVERIFY(untilChainsEnd([&] { rows->addNewQufFile(&entry, package); }, 1));
        QCOMPARE(
            window->calls,
            (QStringList{QStringLiteral("update %1 V1-0 1").arg(package), QStringLiteral("watch ") + package,
                         QStringLiteral("caption 1"), QStringLiteral("highlight 1"),
                         QStringLiteral("free space"), QStringLiteral("entry copy"),
                         QStringLiteral("claimant ") + package, QStringLiteral("writes")}));
    }

    // No row for an archive that already has one, that went while it was read, or whose step
    // failed; each chain still ends, and a new one's free space is still read.
    void noRowWhenItCannotStand_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<QString>("why");
        for (bool package : {false, true}) {
            const char* kind = package ? "package " : "export ";
            QTest::newRow(QByteArray(kind).append("listed").constData()) << package << "listed";
            QTest::newRow(QByteArray(kind).append("gone").constData()) << package << "gone";
            QTest::newRow(QByteArray(kind).append("unreadable").constData()) << package << "unreadable";
        }
    }
    void noRowWhenItCannotStand()
    {
        QFETCH(bool, package);
        QFETCH(QString, why);
        const QString path = package ? root + QStringLiteral("p.quf") : sprayer + QStringLiteral("e.qcf");
        if (why == QLatin1String("unreadable"))
            QVERIFY(testFolders::writeFile(path, "not an archive"));
        else if (package)
            QVERIFY(quorixArchiveFixture::makePackage(path, {{"fw.bin", "fw"}}, QStringLiteral("1_0.htm")));
        else
            QVERIFY(quorixArchiveFixture::makeExport(path, {{"a.bin", "alpha"}}));
        if (why == QLatin1String("listed")) {
            if (package) {
                updateFileInfoStruct listed;
                listed.filePath = path;
                stick->tabs.updateTab.append(listed, {}, false);
            } else {
                configurationFileInfoStruct listed;
                listed.configurationFilePath = path;
                stick->tabs.configurationTab.append(listed, {}, false);
            }
        }
        if (why == QLatin1String("gone"))
            window->goneFromStick << path;
        QVERIFY(untilChainsEnd([&] { rows->startNewArchive(path, package); }, 1));
        QCOMPARE(stick->tabs.count(package ? fileTabs::UpdateTab : fileTabs::ConfigurationTab),
                 why == QLatin1String("listed") ? 1 : 0);
        // A step that read its archive reads the free space too, whatever came of its row.
        QStringList expected;
        if (why != QLatin1String("unreadable"))
            expected << QStringLiteral("free space");
        expected << QStringLiteral("claimant ") + path << QStringLiteral("writes");
        QCOMPARE(window->calls, expected);
    }

    // A step slot called with a failed exit code, or with a command of no chain and no archive,
    // asks nothing of the window.
    void stepSlotsIgnoreWhatIsNotTheirs()
    {
        rows->getDataFromNewExtractedQcf(2, QStringLiteral("x e \"E:/sprayer/a.qcf\""));
        rows->extractNewQufStep2(1, QStringLiteral("x e \"E:/a.quf\""));
        rows->getDataFromNewExtractedQuf(0, QStringLiteral("no command of ours"));
        rows->getDataFromExtractedQcf(0, QStringLiteral("no archive named"));
        QCOMPARE(window->calls, QStringList());
        QCOMPARE(rows->chains().count(), 0);
    }
};

TILLVANE_TEST_MAIN(TestQuorixRows)
#include "TestQuorixRows.moc"
