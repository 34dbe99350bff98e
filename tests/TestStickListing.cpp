#include "manager/flows/stickListing.h"

#include "app/globals.h"
#include "app/startUp.h"
#include "manager/rules/timeSlicedQueue.h"
#include "workers/handleVrcFile_Thread.h"

#include "support/objectStickFixture.h"
#include "support/testMain.h"

#include <algorithm>
#include <memory>

namespace {
// What the listing asks of its window, written down in order.
class windowStandIn : public stickListing::host
{
public:
    QStringList calls;
    QStringList watched;
    QStringList licenceTexts;

    void refreshCaption(int tab) override { calls << QStringLiteral("caption %1").arg(tab); }
    void highlightNewFiles(int tab) override { calls << QStringLiteral("dot %1").arg(tab); }
    void watchStickFile(const QString& path) override
    {
        calls << QStringLiteral("watch ") + path;
        watched << path;
    }
    void showLicenceText(const QString& text) override { licenceTexts << text; }
};

template <typename Record> QStringList sortedPaths(const fileTab<Record>& tab)
{
    QStringList paths;
    for (const Record& record : tab.records())
        paths << recordPath(record);
    std::sort(paths.begin(), paths.end());
    return paths;
}
} // namespace

// The listing without the manager: a real stick laid out in a folder, the real Solvik workers,
// the tabs with their tables and a stand-in for the window.
class TestStickListing : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    std::unique_ptr<windowStandIn> window;
    std::unique_ptr<stickListing> listing;
    QString root;

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        root = stick->root();
        // The Quorix rows set the root's folder before the job collections and licences are listed.
        rootDirectory_globalPath = root;
        window = std::make_unique<windowStandIn>();
        listing = std::make_unique<stickListing>(stick->tabs, stick->layout, *window);
    }
    void cleanup()
    {
        listing.reset();
        waitForWorkers(5000);
        QCOMPARE(handleVrcFile_Thread::liveCount(), 0);
        window.reset();
        stick.reset();
    }

    // Every kind read from a typical stick: only complete, readable files get a row and a watch,
    // nothing listed is new, and the Solvik rows come through the sliced queue with the captions.
    void listsTypicalStick()
    {
        QVERIFY(stick->fillTypical());
        QVERIFY(stick->addShapeSet(QStringLiteral("localizedSpraying/WEEDS.shp")));
        QVERIFY(listing->rows());
        QCOMPARE(listing->rows()->objectName(), QStringLiteral("listingRows"));

        listing->listVrcConfigurationFile();
        listing->listVrcUpdateFile();
        QVERIFY(listing->configurationWorker());
        QVERIFY(listing->updateWorker());
        listing->listQmfFiles();
        listing->listDoseModulationFiles();
        listing->listLocalizedSprayingFiles();
        listing->listLicFiles();
        const fileTabs& tabs = stick->tabs;

        QCOMPARE(configuration_globalPath, root + QStringLiteral("sprayer/"));
        QCOMPARE(myVrcUpdateDirPath, root + QStringLiteral("sprayer/version"));
        QTRY_VERIFY(!listing->configurationWorker() && !listing->updateWorker() &&
                    listing->rows()->isEmpty());

        QCOMPARE(sortedPaths(tabs.configurationTab),
                 QStringList({root + "sprayer/CONF_A.vrc", root + "sprayer/CONF_B.vrc"}));
        QCOMPARE(sortedPaths(tabs.updateTab), QStringList{root + "sprayer/version/UPD_1.vrc"});
        QCOMPARE(tabs.qmfTab.count(), 3);
        QCOMPARE(sortedPaths(tabs.shpTab),
                 QStringList({root + "shape/FIELD1.shp", root + "shape/FIELD3.SHP"}));
        QCOMPARE(sortedPaths(tabs.localizedSprayingTab), QStringList{root + "localizedSpraying/WEEDS.shp"});
        QCOMPARE(tabs.licFileInfoList.size(), 1);
        QCOMPARE(window->licenceTexts, QStringList{QStringLiteral("1 license file on the USB key")});

        // Each row's file is watched, and only those.
        QStringList expected = sortedPaths(tabs.configurationTab) + sortedPaths(tabs.updateTab) +
                               sortedPaths(tabs.qmfTab) + sortedPaths(tabs.shpTab) +
                               sortedPaths(tabs.localizedSprayingTab) + QStringList{root + "A.LIC"};
        QStringList watched = window->watched;
        std::sort(expected.begin(), expected.end());
        std::sort(watched.begin(), watched.end());
        QCOMPARE(watched, expected);

        // A listing shows no dot; the Solvik captions follow each slice.
        QVERIFY(!window->calls.join(QLatin1Char('\n')).contains(QStringLiteral("dot")));
        QVERIFY(window->calls.contains(QStringLiteral("caption 0")));
        QVERIFY(window->calls.contains(QStringLiteral("caption 1")));
    }

    // The licence count's text: none asks for no label, one and many have their own texts.
    void licenceText_data()
    {
        QTest::addColumn<int>("licences");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1 license file on the USB key");
        QTest::newRow("three") << 3 << QStringLiteral("3 license files on the USB key");
    }
    void licenceText()
    {
        QFETCH(int, licences);
        QFETCH(QString, text);
        for (int i = 0; i < licences; ++i)
            QVERIFY(stick->addFile(QStringLiteral("L%1.LIC").arg(i), "l"));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/NOT.LIC"), "l"));

        listing->listLicFiles();
        QCOMPARE(stick->tabs.licFileInfoList.size(), licences);
        QCOMPARE(window->licenceTexts, QStringList{text});
        QCOMPARE(window->watched.size(), licences);
    }

    // The single-file additions: the row, its watch, then the caption; a new file shows its tab's
    // dot, except an update added without the listing's mark.
    void singleAdditions()
    {
        configurationFileInfoStruct configuration;
        configuration.configurationFilePath = root + QStringLiteral("sprayer/NEW.vrc");
        configuration.deviceType = QStringLiteral("Solvik");
        listing->addNewVrcConfigurationInfo(configuration, true);
        QCOMPARE(window->calls,
                 QStringList({QStringLiteral("dot 0"), QStringLiteral("watch ") + root + "sprayer/NEW.vrc",
                              QStringLiteral("caption 0")}));
        QCOMPARE(stick->tabs.configurationTab.count(), 1);

        window->calls.clear();
        updateFileInfoStruct update;
        update.filePath = root + QStringLiteral("sprayer/version/OLD.vrc");
        listing->addNewVrcUpdateInfo(update, false);
        QCOMPARE(window->calls,
                 QStringList({QStringLiteral("watch ") + update.filePath, QStringLiteral("caption 1")}));

        window->calls.clear();
        update.filePath = root + QStringLiteral("sprayer/version/NEW.vrc");
        listing->addNewVrcUpdateInfo(update, true);
        QCOMPARE(window->calls, QStringList({QStringLiteral("watch ") + update.filePath,
                                             QStringLiteral("dot 1"), QStringLiteral("caption 1")}));
        QCOMPARE(stick->tabs.updateTab.count(), 2);

        window->calls.clear();
        qmfFileInfoStruct jobs;
        jobs.filePath = root + QStringLiteral("filesCollection_8001234_25122020_1530.qmf");
        listing->addNewQmfFileDone(jobs);
        QCOMPARE(window->calls, QStringList({QStringLiteral("watch ") + jobs.filePath,
                                             QStringLiteral("caption 2"), QStringLiteral("dot 2")}));
        QCOMPARE(stick->tabs.qmfTab.count(), 1);

        // The shape rows show no dot of their own: their adds do that.
        window->calls.clear();
        listing->addDoseModulationInfoLine(QFileInfo(root + QStringLiteral("shape/F.shp")), true);
        listing->addLocalizedSprayingInfoLine(QFileInfo(root + QStringLiteral("localizedSpraying/W.shp")),
                                              true);
        QVERIFY(window->calls.isEmpty());
        QCOMPARE(stick->tabs.shpTab.count(), 1);
        QCOMPARE(stick->tabs.localizedSprayingTab.count(), 1);
    }

    // A stick without any of the layout's folders lists nothing and still ends its workers.
    void emptyStick()
    {
        listing->listVrcConfigurationFile();
        listing->listVrcUpdateFile();
        listing->listQmfFiles();
        listing->listDoseModulationFiles();
        listing->listLocalizedSprayingFiles();
        listing->listLicFiles();
        QTRY_VERIFY(!listing->configurationWorker() && !listing->updateWorker());
        for (int tab = 0; tab < fileTabs::TabCount; ++tab)
            QCOMPARE(stick->tabs.count(tab), 0);
        QVERIFY(window->watched.isEmpty());
        QCOMPARE(window->licenceTexts, QStringList{QString()});
    }
};

TILLVANE_TEST_MAIN(TestStickListing)
#include "TestStickListing.moc"
