#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "drives/usbMemoryWidget.h"
#include "manager/customTabWidget.h"
#include "manager/fileAddedIndicator.h"
#include "widgets/customListView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/multiButtonContainer.h"
#include "workers/handleVrcFile_Thread.h"

#include "support/mediaRootFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/vrcFixture.h"

#include "widgets/configurationLineItem.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/graphicsCircleButton.h"
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLocale>
#include <memory>

using testFolders::writeFile;

namespace {
QStringList sortedRows(const QList<QStringList>& rows)
{
    QStringList joined;
    for (const QStringList& row : rows)
        joined << row.join(QLatin1Char('|'));
    joined.sort();
    return joined;
}

QString longDate(const QDateTime& dateTime)
{
    return QLocale::system().toString(dateTime, QStringLiteral("dddd d MMMM yyyy, hh:mm"));
}
} // namespace

class TestUsbManagerWidget : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<mediaRootFixture> media;
    QString root;

    // A stick as a controller and a PC leave it: every kind of file, good and bad.
    void fillStick()
    {
        vrcFixture::configurationFields confA;
        QVERIFY(vrcFixture::writeConfigurationFile(root + "sprayer/CONF_A.vrc", confA));
        vrcFixture::configurationFields confB;
        confB.serialValue = 777;
        QVERIFY(vrcFixture::writeConfigurationFile(root + "sprayer/CONF_B.vrc", confB));
        vrcFixture::configurationFields plain; // configurations are always stored scrambled
        plain.scrambled = false;
        QVERIFY(vrcFixture::writeConfigurationFile(root + "sprayer/plain.vrc", plain));
        QVERIFY(writeFile(root + "sprayer/broken.vrc", "xx"));

        vrcFixture::updateFields update;
        QVERIFY(vrcFixture::writeUpdateFile(root + "sprayer/version/UPD_1.vrc", update));
        vrcFixture::updateFields badSum;
        badSum.goodSum = false;
        QVERIFY(vrcFixture::writeUpdateFile(root + "sprayer/version/UPD_BAD.vrc", badSum));

        QVERIFY(writeFile(root + "filesCollection_8001234_25122020_1530.qmf", "q"));
        QVERIFY(writeFile(root + "TRANSFERED_filesCollection_8005678_01012021_0900.qmf", "q"));
        QVERIFY(writeFile(root + "report_1_2.qmf", "q"));
        QVERIFY(writeFile(root + "two_parts.qmf", "q"));
        QVERIFY(writeFile(root + "filesCollection_NULL_01012021_0900.qmf", "q"));

        for (const char* ext : {".shp", ".shx", ".dbf"})
            QVERIFY(writeFile(root + "shape/FIELD1" + ext, "s"));
        QVERIFY(writeFile(root + "shape/FIELD2.shp", "s"));
        QVERIFY(writeFile(root + "shape/FIELD2.shx", "s"));
        QVERIFY(writeFile(root + "shape/FIELD3.SHP", "s"));

        QVERIFY(writeFile(root + "A.LIC", "l"));
    }

    std::unique_ptr<usbManagerWidget> openManager()
    {
        selectedUsbDrivePath = root;
        auto manager = std::make_unique<usbManagerWidget>(nullptr);
        manager->show();
        return manager;
    }

private Q_SLOTS:
    void init()
    {
        media = std::make_unique<mediaRootFixture>();
        root = media->addStick(QStringLiteral("STICK"),
                               {QStringLiteral("sprayer/version"), QStringLiteral("shape")});
        QVERIFY(!root.isEmpty());
    }
    void cleanup()
    {
        waitForWorkers(5000);
        QCOMPARE(handleVrcFile_Thread::liveCount(), 0);
        media.reset();
        selectedUsbDrivePath.clear();
    }

    void listsEveryTab()
    {
        fillStick();
        QVERIFY(writeFile(root + "shape/keep.txt", "untouched"));
        auto manager = openManager();

        // The missing folders are made, the existing ones left as they were.
        for (const char* folder :
             {"sprayer/version", "sprayer/gps/out", "sprayer/restore", "shape", "localizedSpraying"})
            QVERIFY2(QFileInfo(root + folder).isDir(), folder);
        QCOMPARE(testFolders::readFile(root + "shape/keep.txt"), QByteArray("untouched"));

        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 1);

        QCOMPARE(sortedRows(manager->listView(0)->getAllLineTexts()),
                 QStringList({"Solvik|CONF_A.vrc|8000512258|15/06/2025 - 14:30",
                              "Solvik|CONF_B.vrc|8000512777|15/06/2025 - 14:30"}));
        QCOMPARE(manager->listView(1)->getAllLineTexts(),
                 QList<QStringList>({{"Update Cab console", "V12.03-4"}}));

        const QDateTime christmas(QDate(2020, 12, 25), QTime(15, 30));
        const QDateTime newYear(QDate(2021, 1, 1), QTime(9, 0));
        QCOMPARE(sortedRows(manager->listView(2)->getAllLineTexts()),
                 sortedRows({{"8001234", longDate(christmas), "No"},
                             {"8005678", longDate(newYear), "Yes"},
                             {"report", "", "No"}}));
        QStringList shapeNames;
        for (const QStringList& row : manager->listView(3)->getAllLineTexts())
            shapeNames << row.first();
        shapeNames.sort();
        QCOMPARE(shapeNames, QStringList({"FIELD1.shp", "FIELD3.SHP"}));
        QCOMPARE(manager->listView(4)->getAllLineTexts().size(), 0);

        // The record of a sent collection drops the prefix from its name but keeps its path.
        bool sentFound = false;
        for (const qmfFileInfoStruct& info : manager->qmfRecords()) {
            if (info.serialNumber != "8005678")
                continue;
            sentFound = true;
            QCOMPARE(info.fileName, QStringLiteral("filesCollection_8005678_01012021_0900.qmf"));
            QVERIFY(info.filePath.endsWith("TRANSFERED_filesCollection_8005678_01012021_0900.qmf"));
        }
        QVERIFY(sentFound);

        const customTabWidget* tabs = manager->tabs();
        QCOMPARE(tabs->tabText(0), QStringLiteral("Configuration\n(Qcf/Vrc)\n2 files"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Update files\n(Quf/Vrc)\n1 file"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Jobs done\n(Qmf)\n3 files"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("Variable rate\n(Shp)\n2 files"));
        QCOMPARE(tabs->tabText(4), QStringLiteral("Localized spraying\n(Shp)\n0 file"));

        QVERIFY(manager->licenceLabel());
        QCOMPARE(manager->licenceLabel()->text(), QStringLiteral("1 license file on the USB key"));
        QCOMPARE(manager->licenceLabel()->geometry(), QRect(20, 600, 480, 20));
        for (int tab = 0; tab < usbManagerWidget::TabCount; ++tab)
            QVERIFY(!manager->tabIndicator(tab));

        // Only what was listed is watched; skipped files stay on the stick.
        const QStringList watched = manager->watcher()->files();
        QVERIFY(watched.contains(root + "A.LIC"));
        QVERIFY(!watched.contains(root + "two_parts.qmf"));
        QVERIFY(QFileInfo::exists(root + "two_parts.qmf"));
        QVERIFY(QFileInfo::exists(root + "shape/FIELD2.shp"));
        QVERIFY(QFileInfo::exists(root + "sprayer/broken.vrc"));
        QCOMPARE(manager->watcher()->directories().size(), 5);
    }

    // One selection over five tables; the round button and the rename/send pair follow it.
    void selectionRule()
    {
        fillStick();
        auto manager = openManager();
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        QVERIFY(QTest::qWaitForWindowExposed(manager.get()));
        customListView* configurations = manager->listView(0);
        graphicsMultiButton* round = manager->addDeleteButton()->multiButton;
        doubleCircleButtonsContainer* pair = manager->renameSendButtons();
        QCOMPARE(round->getState(), 1);

        auto clickRow = [](customListView* table, int row) {
            QTest::mouseClick(table->getRowsView()->viewport(), Qt::LeftButton, {}, QPoint(40, row * 17 + 8));
        };
        clickRow(configurations, 1);
        QVERIFY(configurations->lineItem(1)->isRowSelected());
        QCOMPARE(manager->selectedIndex(0), 1);
        QCOMPARE(round->getState(), 0);
        QTRY_COMPARE(pair->getButton1()->pos().y(), 40.0); // rename shows
        QCOMPARE(pair->getButton2()->pos().y(), 120.0);

        // A job collection selected elsewhere clears the configuration and shows the send button.
        Q_EMIT manager->listView(2)->selectionChange(0);
        QCOMPARE(manager->selectedIndex(0), -1);
        QVERIFY(!configurations->lineItem(1)->isRowSelected());
        QCOMPARE(manager->selectedIndex(2), 0);
        QCOMPARE(round->getState(), 0);
        QTRY_COMPARE(pair->getButton2()->pos().y(), 40.0);
        QCOMPARE(pair->getButton1()->pos().y(), 120.0);

        // An update file or a shape set: the delete look, both buttons hidden.
        Q_EMIT manager->listView(3)->selectionChange(0);
        QCOMPARE(manager->selectedIndex(2), -1);
        QCOMPARE(round->getState(), 0);
        QTRY_COMPARE(pair->getButton2()->pos().y(), 120.0);
        QCOMPARE(pair->getButton1()->pos().y(), 120.0);

        // The same row again deselects it: the add look comes back.
        Q_EMIT manager->listView(3)->selectionChange(0);
        QCOMPARE(manager->selectedIndex(3), -1);
        QCOMPARE(round->getState(), 1);

        clickRow(configurations, 0);
        QCOMPARE(manager->selectedIndex(0), 0);
        clickRow(configurations, 0);
        QCOMPARE(manager->selectedIndex(0), -1);
        QVERIFY(!configurations->lineItem(0)->isRowSelected());
        QCOMPARE(round->getState(), 1);
    }

    void tabsAndDots()
    {
        fillStick();
        auto manager = openManager();
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        customTabWidget* tabs = manager->tabs();
        QCOMPARE(tabs->geometry(), QRect(10, 110, 860, 470));
        QCOMPARE(manager->listView(0)->geometry(), QRect(80, 40, 700, 357));

        manager->highlightTab(0); // the current tab gets no dot
        QVERIFY(!manager->tabIndicator(0));
        manager->highlightTab(2);
        fileAddedIndicator* dot = manager->tabIndicator(2);
        QVERIFY(dot);
        QCOMPARE(dot->geometry(), QRect(467, 2, 10, 10));
        QCOMPARE(dot->grab().toImage().pixelColor(5, 5), QColor(80, 134, 247));
        manager->highlightTab(2); // a second new file changes nothing
        QCOMPARE(manager->tabIndicator(2), dot);
        QCOMPARE(tabs->findChildren<fileAddedIndicator*>().size(), 1);

        Q_EMIT manager->listView(0)->selectionChange(1);
        QCOMPARE(manager->selectedIndex(0), 1);
        tabs->setCurrentIndex(2);
        QCOMPARE(manager->selectedIndex(0), -1);
        QVERIFY(!manager->listView(0)->lineItem(1)->isRowSelected());
        QVERIFY(!manager->tabIndicator(2));
        QCOMPARE(tabs->findChildren<fileAddedIndicator*>().size(), 0);
    }

    // Folders that cannot be made, or that vanish while the workers start, give empty tabs.
    void brokenFolders()
    {
        QVERIFY(QDir(root + "shape").removeRecursively());
        QVERIFY(writeFile(root + "shape", "a file where a folder should be"));
        QVERIFY(writeFile(root + "sprayer/version/UPD_1.vrc", vrcFixture::updateFile()));
        auto manager = openManager();
        QVERIFY(QDir(root + "sprayer").removeRecursively()); // gone before the workers run
        QTest::qWait(400);
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 0);
        QCOMPARE(manager->tabs()->tabText(3), QStringLiteral("Variable rate\n(Shp)\n0 file"));
        QCOMPARE(testFolders::readFile(root + "shape"), QByteArray("a file where a folder should be"));
        QVERIFY(QFileInfo(root + "localizedSpraying").isDir());
    }

    // A read-only stick: the folders cannot be made, the listing shows what is there and
    // nothing on the stick changes.
    void readOnlyStick()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        const QString fatRoot =
            media->mountFatStick(QStringLiteral("LOCKED"), QStringLiteral("LOCKED"), 4096);
        if (fatRoot.isEmpty())
            QSKIP("fusefat cannot mount here");
        QVERIFY(writeFile(fatRoot + "filesCollection_8001234_25122020_1530.qmf", "q"));
        QVERIFY(writeFile(fatRoot + "KEY.LIC", "l"));
        QVERIFY(media->remountFatStickReadOnly(QStringLiteral("LOCKED")));
        const QStringList before =
            QDir(fatRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);

        root = fatRoot;
        auto manager = openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::QmfTab), 1);
        QVERIFY(manager->licenceLabel());
        QCOMPARE(QDir(fatRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), before);
        QVERIFY(!QFileInfo::exists(fatRoot + "sprayer"));
        QTest::qWait(300); // let the workers try the missing folders
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 0);
    }

    void geometryAndCard()
    {
        auto manager = openManager();
        QCOMPARE(manager->geometry(), QRect((screenWidth - 880) / 2, (screenHeight - 650) / 2, 880, 650));
        QCOMPARE(manager->windowTitle(), QStringLiteral("Tillvane USB Manager"));
        QCOMPARE(manager->stickWidget()->geometry(), QRect(0, 0, 880, 75));
        QCOMPARE(manager->addDeleteButton()->geometry(), QRect(800, 570, 80, 80));
        QCOMPARE(manager->renameSendButtons()->geometry(), QRect(715, 570, 80, 80));
        QCOMPARE(manager->tabs()->count(), 5);
    }

    void licenceLabelTexts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << "1 license file on the USB key";
        QTest::newRow("three") << 3 << "3 license files on the USB key";
    }
    void licenceLabelTexts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        for (int i = 0; i < count; ++i)
            QVERIFY(writeFile(root + QStringLiteral("L%1.LIC").arg(i), "l"));
        auto manager = openManager();
        if (text.isEmpty()) {
            QVERIFY(!manager->licenceLabel());
        } else {
            QVERIFY(manager->licenceLabel());
            QCOMPARE(manager->licenceLabel()->text(), text);
        }
    }

    void captionRule_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("caption");
        QTest::newRow("0") << 0 << "Jobs done\n(Qmf)\n0 file";
        QTest::newRow("1") << 1 << "Jobs done\n(Qmf)\n1 file";
        QTest::newRow("2") << 2 << "Jobs done\n(Qmf)\n2 files";
    }
    void captionRule()
    {
        QFETCH(int, count);
        QFETCH(QString, caption);
        auto manager = openManager();
        QCOMPARE(manager->buildTabCaption("Jobs done|(Qmf)", count), caption);
    }

    void qmfNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("full") << "filesCollection_8001234_25122020_1530.qmf"
                              << "8001234" << QDateTime(QDate(2020, 12, 25), QTime(15, 30));
        QTest::newRow("sent") << "TRANSFERED_filesCollection_8001234_25122020_1530.qmf"
                              << "8001234" << QDateTime(QDate(2020, 12, 25), QTime(15, 30));
        QTest::newRow("extra parts ignored") << "filesCollection_9_01022003_0405_x_y.qmf"
                                             << "9" << QDateTime(QDate(2003, 2, 1), QTime(4, 5));
        QTest::newRow("three parts, no date") << "report_1_2.qmf"
                                              << "report" << QDateTime();
        QTest::newRow("month 13") << "filesCollection_1_01132020_1200.qmf"
                                  << "1" << QDateTime();
        QTest::newRow("hour 24") << "filesCollection_1_01012020_2400.qmf"
                                 << "1" << QDateTime();
        QTest::newRow("two parts") << "filesCollection_1_01012020.qmf"
                                   << "NULL" << QDateTime();
        QTest::newRow("one part") << "job.qmf"
                                  << "NULL" << QDateTime();
        QTest::newRow("empty") << ""
                               << "NULL" << QDateTime();
    }
    void qmfNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, serial);
        QFETCH(QDateTime, date);
        qmfFileInfoStruct info;
        info.fileName = fileName;
        info.serialNumber = QStringLiteral("NULL");
        usbManagerWidget::getQmfInfoFromFileName(info);
        QCOMPARE(info.serialNumber, serial);
        QCOMPARE(info.exportDate.isValid(), date.isValid());
        if (date.isValid())
            QCOMPARE(info.exportDate, date);
    }
};

TILLVANE_TEST_MAIN(TestUsbManagerWidget)
#include "TestUsbManagerWidget.moc"
