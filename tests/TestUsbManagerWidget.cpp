/*
 * Tests the USB manager window against a stick folder prepared by fixtures. Each test gets a fresh
 * media root and stick in init and writes files through the stick fixture. It then opens the
 * manager with openManager, which sets the global selected drive path from root first. Job
 * collections and licences are checked at once. Configuration and update rows come from background
 * workers through a time-sliced queue, so tests wait with QTRY_ or listingDone before checking
 * tables, captions, buttons and the file watcher. cleanup requires that no worker is left alive
 * before the fixture is torn down. Tests that switch to a FAT mount must set root before
 * openManager.
 */
#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "drives/usbMemoryWidget.h"
#include "manager/customTabWidget.h"
#include "manager/fileAddedIndicator.h"
#include "manager/rules/timeSlicedQueue.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "widgets/customListView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/multiButtonContainer.h"
#include "workers/handleVrcFile_Thread.h"

#include "widgets/configurationLineItem.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/graphicsCircleButton.h"

#include "support/byteNamedFiles.h"
#include "support/managerStickFixture.h"
#include "support/mediaRootFixture.h"
#include "support/paintCounter.h"
#include "support/stickFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"
#include "support/vrcFixture.h"

#include <QLabel>
#include <QLocale>
#include <memory>

#include <unistd.h>

using testFolders::writeFile;

namespace {
// Joins each row's cells with '|' and sorts the result, so tables filled in whatever order the
// workers report can be compared with a fixed list; a row {"a", "b"} becomes "a|b".
QStringList sortedRows(const QList<QStringList>& rows)
{
    QStringList joined;
    for (const QStringList& row : rows)
        joined << row.join(QLatin1Char('|'));
    joined.sort();
    return joined;
}

// Formats a time the way the jobs and shape tables show it, in the system locale, so the expected
// texts follow the language of the machine running the tests.
QString longDate(const QDateTime& dateTime)
{
    return QLocale::system().toString(dateTime, QStringLiteral("dddd d MMMM yyyy, hh:mm"));
}

// The date cell of a shape set: the creation time where the file system keeps one.
QString shapeDate(const QString& path)
{
    const nativeFileSystem::status status = nativeFileSystem::fileStatus(path);
    return longDate(status.birthTime.isValid() ? status.birthTime : status.lastModified);
}

// Keeps only the first cell of each row, sorted, for tables whose other cells depend on the file
// system's dates.
QStringList firstCells(const QList<QStringList>& rows)
{
    QStringList cells;
    for (const QStringList& row : rows)
        cells << row.first();
    cells.sort();
    return cells;
}
} // namespace

class TestUsbManagerWidget : public QObject
{
    Q_OBJECT
private:
    // Owns the media root and the stick folder; resetting it in cleanup removes everything a test
    // made.
    std::unique_ptr<managerStickFixture> fixture;
    // Borrowed from fixture and set to null in cleanup before fixture is reset, so they never
    // point into a destroyed fixture.
    mediaRootFixture* media = nullptr;
    // Path of the stick with a trailing separator: relative names are appended directly, as in
    // root + "shape".
    QString root;
    stickFixture* stick = nullptr;

    std::unique_ptr<usbManagerWidget> openManager()
    {
        // The widget is given its drive through this global, so it must be set before
        // construction; construction already makes the layout folders and reads job collections
        // and licences from it.
        selectedUsbDrivePath = root;
        auto manager = std::make_unique<usbManagerWidget>(nullptr);
        // Shown so that geometry, exposure and paint checks apply as in the program.
        manager->show();
        return manager;
    }

    // The listing workers have finished and every row they reported is in its table.
    static bool listingDone(usbManagerWidget* manager)
    {
        // Both are needed: workers that have ended may still have rows waiting in the queue that
        // moves them into the tables a slice at a time.
        return handleVrcFile_Thread::liveCount() == 0 &&
               manager->findChild<timeSlicedQueue*>(QStringLiteral("listingRows"))->isEmpty();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh fixture per test, so no file of one test reaches the next.
        fixture = std::make_unique<managerStickFixture>();
        media = fixture->media.get();
        // useStick returns an empty text on success and the reason otherwise, which becomes the
        // failure message.
        const QString unavailable = fixture->useStick(QStringLiteral("STICK"));
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        root = fixture->root;
        stick = fixture->stick.get();
    }
    void cleanup()
    {
        // Gives running listing workers up to 5 seconds to end; the count below then fails the
        // test if any is still alive.
        waitForWorkers(5000);
        QCOMPARE(handleVrcFile_Thread::liveCount(), 0);
        stick = nullptr;
        media = nullptr;
        fixture.reset();
    }

    void listsEveryTab()
    {
        // The sample set the expectations below rely on: two configurations, one update, three job
        // collections, shape sets, a licence, and files the listing skips.
        QVERIFY(stick->fillTypical());
        // A file already in an existing layout folder shows that opening keeps such folders as
        // they are.
        QVERIFY(writeFile(root + "shape/keep.txt", "untouched"));
        auto manager = openManager();

        // The missing folders are made, the existing ones left as they were.
        for (const char* folder :
             {"sprayer/version", "sprayer/gps/out", "sprayer/restore", "shape", "localizedSpraying"})
            QVERIFY2(QFileInfo(root + folder).isDir(), folder);
        QCOMPARE(testFolders::readFile(root + "shape/keep.txt"), QByteArray("untouched"));

        // QTRY_ because these two tabs are filled by workers after the window opens.
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 1);

        // Sorted, since worker rows arrive in no fixed order.
        QCOMPARE(sortedRows(manager->listView(0)->getAllLineTexts()),
                 QStringList({"Solvik|CONF_A.vrc|8000512258|15/06/2025 - 14:30",
                              "Solvik|CONF_B.vrc|8000512777|15/06/2025 - 14:30"}));
        QCOMPARE(manager->listView(1)->getAllLineTexts(),
                 QList<QStringList>({{"Update Cab console", "V12.03-4"}}));

        const QDateTime christmas(QDate(2020, 12, 25), QTime(15, 30));
        const QDateTime newYear(QDate(2021, 1, 1), QTime(9, 0));
        // Both sides are sorted, so only the set of rows matters; the report row has an empty date
        // cell.
        QCOMPARE(sortedRows(manager->listView(2)->getAllLineTexts()),
                 sortedRows({{"8001234", longDate(christmas), "No"},
                             {"8005678", longDate(newYear), "Yes"},
                             {"report", "", "No"}}));
        QCOMPARE(sortedRows(manager->listView(3)->getAllLineTexts()),
                 QStringList({"FIELD1.shp|" + shapeDate(root + "shape/FIELD1.shp"),
                              "FIELD3.SHP|" + shapeDate(root + "shape/FIELD3.SHP")}));
        // The localized spraying folder was just made, so its table has no rows.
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
        // Each caption is the tab name, its file types and its row count, with "file" for zero and
        // one and "files" otherwise: 0 file, 1 file, 2 files.
        QCOMPARE(tabs->tabText(0), QStringLiteral("Configuration\n(Qcf/Vrc)\n2 files"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Update files\n(Quf/Vrc)\n1 file"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Jobs done\n(Qmf)\n3 files"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("Variable rate\n(Shp)\n2 files"));
        QCOMPARE(tabs->tabText(4), QStringLiteral("Localized spraying\n(Shp)\n0 file"));

        // licenceLabel is null when the stick holds no licence (see licenceLabelTexts), so its
        // presence is checked before its text is read.
        QVERIFY(manager->licenceLabel());
        QCOMPARE(manager->licenceLabel()->text(), QStringLiteral("1 license file on the USB key"));
        QCOMPARE(manager->licenceLabel()->geometry(), QRect(20, 600, 480, 20));
        // No tab carries a new-file dot right after opening: the first listing is not reported as
        // new files.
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
        QVERIFY(stick->fillTypical());
        auto manager = openManager();
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        // The clicks below go to a viewport that must be mapped, so exposure is awaited first.
        QVERIFY(QTest::qWaitForWindowExposed(manager.get()));
        customListView* configurations = manager->listView(0);
        // State 1 is the add look and 0 the delete look, as the steps below show.
        graphicsMultiButton* round = manager->addDeleteButton()->multiButton;
        doubleCircleButtonsContainer* pair = manager->renameSendButtons();
        QCOMPARE(round->getState(), 1);

        auto clickRow = [](customListView* table, int row) {
            // Hits row n by taking rows 17 pixels high and clicking 8 pixels in: row 1 is clicked
            // at y = 1 * 17 + 8 = 25.
            QTest::mouseClick(table->getRowsView()->viewport(), Qt::LeftButton, {}, QPoint(40, row * 17 + 8));
        };
        clickRow(configurations, 1);
        QVERIFY(configurations->lineItem(1)->isRowSelected());
        QCOMPARE(manager->selectedIndex(0), 1);
        QCOMPARE(round->getState(), 0);
        // The pair slides its buttons, so QTRY_ waits for the move: y 40 is the shown place and y
        // 120 lies below the 80-pixel-high container, out of sight.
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
        // A second click on the selected row deselects it, as the repeated signal did above, and
        // the round button returns to its add look.
        clickRow(configurations, 0);
        QCOMPARE(manager->selectedIndex(0), -1);
        QVERIFY(!configurations->lineItem(0)->isRowSelected());
        QCOMPARE(round->getState(), 1);
    }

    void tabsAndDots()
    {
        QVERIFY(stick->fillTypical());
        auto manager = openManager();
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        customTabWidget* tabs = manager->tabs();
        // Fixed layout: the tab widget and the first table sit at these places inside the 880 by
        // 650 window.
        QCOMPARE(tabs->geometry(), QRect(10, 110, 860, 470));
        QCOMPARE(manager->listView(0)->geometry(), QRect(80, 40, 700, 357));

        // highlightTab marks a tab as having a new file; the tab on show is skipped since its rows
        // are already visible.
        manager->highlightTab(0); // the current tab gets no dot
        QVERIFY(!manager->tabIndicator(0));
        manager->highlightTab(2);
        fileAddedIndicator* dot = manager->tabIndicator(2);
        QVERIFY(dot);
        // The dot sits at the top of tab 2's header; its centre pixel (5, 5) gives its fill
        // colour.
        QCOMPARE(dot->geometry(), QRect(467, 2, 10, 10));
        QCOMPARE(dot->grab().toImage().pixelColor(5, 5), QColor(80, 134, 247));
        // A repeated highlight reuses the dot; the count of indicators proves no second one is
        // made.
        manager->highlightTab(2); // a second new file changes nothing
        QCOMPARE(manager->tabIndicator(2), dot);
        QCOMPARE(tabs->findChildren<fileAddedIndicator*>().size(), 1);

        Q_EMIT manager->listView(0)->selectionChange(1);
        QCOMPARE(manager->selectedIndex(0), 1);
        // Switching tabs clears the selection of the tab left and removes the dot of the tab
        // entered.
        tabs->setCurrentIndex(2);
        QCOMPARE(manager->selectedIndex(0), -1);
        QVERIFY(!manager->listView(0)->lineItem(1)->isRowSelected());
        QVERIFY(!manager->tabIndicator(2));
        QCOMPARE(tabs->findChildren<fileAddedIndicator*>().size(), 0);
    }

    // Folders that cannot be made, or that vanish while the workers start, give empty tabs.
    void brokenFolders()
    {
        // A plain file takes the folder's name, so the folder cannot be made.
        QVERIFY(QDir(root + "shape").removeRecursively());
        QVERIFY(writeFile(root + "shape", "a file where a folder should be"));
        QVERIFY(writeFile(root + "sprayer/version/UPD_1.vrc", vrcFixture::updateFile()));
        auto manager = openManager();
        // Removed right after construction, so the workers meet a folder that no longer exists
        // rather than an empty one.
        QVERIFY(QDir(root + "sprayer").removeRecursively()); // gone before the workers run
        QTRY_VERIFY(listingDone(manager.get()));
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 0);
        QCOMPARE(manager->tabs()->tabText(3), QStringLiteral("Variable rate\n(Shp)\n0 file"));
        // The file in the folder's place is left as it was.
        QCOMPARE(testFolders::readFile(root + "shape"), QByteArray("a file where a folder should be"));
        // The other layout folders are still made when one cannot be.
        QVERIFY(QFileInfo(root + "localizedSpraying").isDir());
    }

    // A read-only stick: the folders cannot be made, the listing shows what is there and
    // nothing on the stick changes.
    void readOnlyStick()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        // Skips with the reason when this machine cannot mount a FAT image.
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        const QString fatRoot =
            media->mountFatStick(QStringLiteral("LOCKED"), QStringLiteral("LOCKED"), 4096);
        if (fatRoot.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        QVERIFY(writeFile(fatRoot + "filesCollection_8001234_25122020_1530.qmf", "q"));
        QVERIFY(writeFile(fatRoot + "KEY.LIC", "l"));
        // Remounted read-only after the files are written, so the listing has content but nothing
        // can be made on the stick.
        QVERIFY(media->remountFatStickReadOnly(QStringLiteral("LOCKED")));
        // Snapshot of the root before opening, compared afterwards to prove nothing was made,
        // renamed or removed.
        const QStringList before =
            QDir(fatRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);

        root = fatRoot;
        auto manager = openManager();
        // No QTRY_: job collections are read during construction.
        QCOMPARE(manager->recordCount(usbManagerWidget::QmfTab), 1);
        QVERIFY(manager->licenceLabel());
        QCOMPARE(QDir(fatRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), before);
        QVERIFY(!QFileInfo::exists(fatRoot + "sprayer"));
        // Waits for the workers before checking that the tabs they fill stayed empty.
        QTRY_VERIFY(listingDone(manager.get())); // the workers tried the missing folders
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 0);
    }

    void geometryAndCard()
    {
        auto manager = openManager();
        // The window is centred: on a 1920 by 1080 screen it lands at ((1920 - 880) / 2, (1080 -
        // 650) / 2) = (520, 215).
        QCOMPARE(manager->geometry(), QRect((screenWidth - 880) / 2, (screenHeight - 650) / 2, 880, 650));
        QCOMPARE(manager->windowTitle(), QStringLiteral("Tillvane USB Manager"));
        QCOMPARE(manager->stickWidget()->geometry(), QRect(0, 0, 880, 75));
        QCOMPARE(manager->addDeleteButton()->geometry(), QRect(800, 570, 80, 80));
        QCOMPARE(manager->renameSendButtons()->geometry(), QRect(715, 570, 80, 80));
        QCOMPARE(manager->tabs()->count(), 5);
    }

    // No licence gives no label at all; one uses the singular, more the plural.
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
        // Licences are written as L0.LIC, L1.LIC and so on in the stick root.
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

    // Rows that arrive while the window is shown do not paint the stick card at once, each:
    // the card is painted on a later turn of the event loop, once for all of them.
    void rowsRefreshTheCardLater()
    {
        auto manager = openManager();
        QVERIFY(QTest::qWaitForWindowExposed(manager.get()));
        QTRY_VERIFY(listingDone(manager.get()));
        // Counts paints of the memory gauge from here on, so paints made while opening are not
        // counted.
        paintCounter card(manager->stickWidget()->memoryWidget());
        for (int i = 0; i < 40; ++i) {
            configurationFileInfoStruct info;
            info.deviceType = QStringLiteral("Solvik");
            info.configurationFilePath = root + QStringLiteral("sprayer/CONF_%1.vrc").arg(i);
            info.serialNumber = QString::number(8000000 + i);
            // Each file is also made on the stick, so the watcher has a real path to watch and the
            // final count can reach 40.
            QVERIFY(stick->addFile(QStringLiteral("sprayer/CONF_%1.vrc").arg(i)));
            manager->addNewVrcConfigurationInfo(info, false);
        }
        // No paint yet, since the loop never returned to the event loop; the caption below was
        // updated at once.
        QCOMPARE(card.paints, 0);
        QCOMPARE(manager->tabs()->tabText(0), QStringLiteral("Configuration\n(Qcf/Vrc)\n40 files"));
        QTRY_VERIFY(card.paints >= 1);
        // The 40 rows lead to one or two paints, not one each.
        QVERIFY(card.paints <= 2);
        QCOMPARE(manager->watcher()->fileCount(), 40);
    }

    // A listing of many Solvik files ends with every row, each on the row of its record, and
    // the caption counting them.
    void largeListingStaysInStep()
    {
        const int count = 300;
        for (int i = 0; i < count; ++i) {
            vrcFixture::configurationFields fields;
            // Each configuration gets its own serial, so a row paired with the wrong record shows
            // up below.
            fields.serialValue = i;
            QVERIFY(stick->addConfiguration(QStringLiteral("sprayer/C%1.vrc").arg(i), fields));
        }
        auto manager = openManager();
        QTRY_VERIFY(listingDone(manager.get()));
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), count);
        const QList<QStringList> rows = manager->listView(0)->getAllLineTexts();
        const QList<configurationFileInfoStruct>& records = manager->configurationRecords();
        QCOMPARE(rows.size(), records.size());
        // Row i must match record i: cell 1 is the file name and cell 2 the serial, so rows and
        // records stay in the same order.
        for (int i = 0; i < count; ++i) {
            QCOMPARE(rows.at(i).at(1), QFileInfo(records.at(i).configurationFilePath).fileName());
            QCOMPARE(rows.at(i).at(2), records.at(i).serialNumber);
        }
        QCOMPARE(manager->tabs()->tabText(0), QStringLiteral("Configuration\n(Qcf/Vrc)\n300 files"));
    }

    // Many job collections: all listed and all watched.
    void manyJobCollections()
    {
        const int count = 2100;
        QVERIFY(stick->fillMany(0, 0, count));
        auto manager = openManager();
        // No QTRY_: job collections are listed during construction even in these numbers.
        QCOMPARE(manager->recordCount(usbManagerWidget::QmfTab), count);
        QCOMPARE(manager->listView(2)->lineCount(), count);
        QCOMPARE(manager->watcher()->fileCount(), count);
        QCOMPARE(manager->tabs()->tabText(2), QStringLiteral("Jobs done\n(Qmf)\n%1 files").arg(count));
    }

    // A layout folder that is a symbolic link is neither made, listed, nor watched through:
    // nothing happens outside the stick.
    void linkedLayoutFolders()
    {
        // A second folder outside root, the target of the links made below.
        stickFixture away;
        QVERIFY(away.addFolder(QStringLiteral("sprayer")));
        QVERIFY(away.addShapeSet(QStringLiteral("shape/FIELD.shp")));
        QVERIFY(away.addFile(QStringLiteral("filesCollection_1_01012020_0101.qmf")));
        // The real folders are removed so that links can take their names.
        QVERIFY(QDir(root + "sprayer").removeRecursively());
        QVERIFY(QDir(root + "shape").removeRecursively());
        QVERIFY(stick->addLink(QStringLiteral("sprayer"), away.path(QStringLiteral("sprayer"))));
        QVERIFY(stick->addLink(QStringLiteral("shape"), away.path(QStringLiteral("shape"))));
        QVERIFY(stick->addLink(QStringLiteral("filesCollection_1_01012020_0101.qmf"),
                               away.path(QStringLiteral("filesCollection_1_01012020_0101.qmf"))));
        QVERIFY(stick->addShapeSet(QStringLiteral("localizedSpraying/WEEDS.shp")));

        auto manager = openManager();
        QTRY_VERIFY(listingDone(manager.get()));
        // Nothing was made inside the linked target, so the layout folders were not made through
        // the link.
        QCOMPARE(
            QDir(away.path(QStringLiteral("sprayer"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::QmfTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::LocalizedSprayingTab), 1);
        // Only the set in the real localized spraying folder is watched, and only the root and
        // that folder, each with a trailing separator.
        QCOMPARE(manager->watcher()->files(), QStringList{root + "localizedSpraying/WEEDS.shp"});
        QCOMPARE(manager->watcher()->directories(), QStringList({root, root + "localizedSpraying/"}));
    }

    // Opening the stick removes what copies cut short left there (the program's own hidden ".part"
    // files in the layout) and nothing else: not a file of that name that also lives elsewhere,
    // not a link of that name nor what it leads to, not a name merely like it, not what lies
    // behind a layout folder that is a link.
    void leftoversGoWhenTheStickOpens()
    {
        // Holds link targets and a leftover behind a linked layout folder; its tree must stay
        // unchanged.
        stickFixture away;
        QVERIFY(away.addFile(QStringLiteral("target.part"), "target"));
        QVERIFY(away.addFile(QStringLiteral("spraying/.tillvane-5eed0007.part"), "behind a link"));
        QVERIFY(QDir(root + "localizedSpraying").removeRecursively());
        QVERIFY(stick->addLink(QStringLiteral("localizedSpraying"), away.path(QStringLiteral("spraying"))));
        QVERIFY(stick->fillTypical());
        QVERIFY(stick->addFile(QStringLiteral("shape/.tillvane-5eed0003.part"), "shared"));
        // A hard link outside root to a leftover-named file in shape: the same file also lives
        // elsewhere, so it must stay.
        QVERIFY(::link(QFile::encodeName(root + "shape/.tillvane-5eed0003.part").constData(),
                       QFile::encodeName(away.path(QStringLiteral("hard.part"))).constData()) == 0);
        // A symbolic link with a leftover's name in a layout folder, leading to a file outside
        // root.
        QVERIFY(stick->addLink(QStringLiteral("sprayer/.tillvane-5eed0004.part"),
                               away.path(QStringLiteral("target.part"))));
        // Names that differ from the leftover form by suffix, case, a missing dot or a digit
        // count; all must stay.
        for (const char* similar : {".tillvane-5eed0005.part.qmf", ".tillvane-5EED0006.part",
                                    "tillvane-5eed0008.part", ".tillvane-5eed009.part"})
            QVERIFY(stick->addFile(QLatin1String(similar), "similar"));
        // Folders the manager would make are made before the snapshot, so their creation does not
        // change the expected tree.
        for (const char* made : {"sprayer/gps/out", "sprayer/restore"})
            QVERIFY(stick->addFolder(QLatin1String(made)));
        // Snapshot taken before the leftovers are added: after opening, the tree must equal it, so
        // exactly those leftovers are gone.
        const QStringList kept = byteNamedFiles::tree(root);
        const QStringList awayBefore = byteNamedFiles::tree(away.root());
        // Cut short: a pulled stick, an ended program.
        for (const char* leftover :
             {".tillvane-5eed0001.part", "sprayer/.tillvane-5eed0002.part",
              "sprayer/version/.tillvane-0123abcd.part", "shape/.tillvane-ffffffff.part"})
            QVERIFY(stick->addFile(QLatin1String(leftover), "part of a copy"));

        auto manager = openManager();
        QTRY_VERIFY(listingDone(manager.get()));
        // byteNamedFiles::tree lists names as bytes, so a removed or renamed entry shows.
        QCOMPARE(byteNamedFiles::tree(root), kept);
        QCOMPARE(byteNamedFiles::tree(away.root()), awayBefore);
    }

    // A stick whose path holds ".shp" (mounted under a label such as "MAPS.SHP.D") keeps its sets.
    void shapeSetsBelowAFolderNamedShp()
    {
        // The stick's own folder name holds ".shp", so shape sets must be recognised by their file
        // names alone.
        root = media->addStick(QStringLiteral("maps.shp.d"), {QStringLiteral("shape")});
        stickFixture dotted(root);
        QVERIFY(dotted.addShapeSet(QStringLiteral("shape/FIELD.shp")));
        QVERIFY(dotted.addShapeSet(QStringLiteral("localizedSpraying/WEEDS.shp")));
        // PART.shp is made with only a .shx beside it and is absent from the shape table below.
        QVERIFY(dotted.addShapeSet(QStringLiteral("shape/PART.shp"), {QStringLiteral(".shx")}));
        auto manager = openManager();
        QCOMPARE(firstCells(manager->listView(3)->getAllLineTexts()), QStringList{"FIELD.shp"});
        QCOMPARE(firstCells(manager->listView(4)->getAllLineTexts()), QStringList{"WEEDS.shp"});
        QVERIFY(manager->watcher()->files().contains(root + "shape/FIELD.shp"));
    }

    // Names that are not UTF-8 (Latin-1, as FAT sticks written elsewhere hold them) are listed:
    // shown as their letters, kept by their bytes so that the files are found again.
    void namesThatAreNotUtf8()
    {
        // Names written as raw bytes that are not valid UTF-8, as the comment above describes.
        QVERIFY(stick->addFileByBytes("filesCollection_\xe9t\xe9_25122020_1530.qmf", "q"));
        QVERIFY(stick->addFileByBytes("caf\xe9.LIC", "l"));
        for (const char* extension : {".shp", ".shx", ".dbf"})
            QVERIFY(stick->addFileByBytes(QByteArray("shape/champ_\xe9") + extension, "s"));
        auto manager = openManager();

        QCOMPARE(manager->recordCount(usbManagerWidget::QmfTab), 1);
        const QDateTime christmas(QDate(2020, 12, 25), QTime(15, 30));
        QCOMPARE(manager->listView(2)->getAllLineTexts(),
                 QList<QStringList>({{QString::fromUtf8("été"), longDate(christmas), "No"}}));
        const qmfFileInfoStruct& job = manager->qmfRecords().first();
        // The record's path encodes back to the exact bytes on the stick, so the file is found
        // again.
        QCOMPARE(nativeFileSystem::encodeName(job.filePath),
                 QFile::encodeName(root) + "filesCollection_\xe9t\xe9_25122020_1530.qmf");

        const QString shp = manager->shpRecords().first().filePath();
        // The shape record's path reaches a regular file, so its name survived the round trip too.
        QCOMPARE(nativeFileSystem::fileStatus(shp).kind, nativeFileSystem::EntryKind::File);
        QCOMPARE(manager->listView(3)->getAllLineTexts(),
                 QList<QStringList>({{QString::fromUtf8("champ_é.shp"), shapeDate(shp)}}));

        // The licence with a Latin-1 name is counted and its path reaches the file.
        QCOMPARE(manager->licenceFiles().size(), 1);
        QCOMPARE(nativeFileSystem::fileStatus(manager->licenceFiles().first().filePath()).kind,
                 nativeFileSystem::EntryKind::File);
        QCOMPARE(manager->licenceLabel()->text(), QStringLiteral("1 license file on the USB key"));
    }

    // On a FAT stick, which keeps no creation time, a shape set shows its last change.
    void shapeDatesOnFat()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        const QString fatRoot = media->mountFatStick(QStringLiteral("MAPS"), QStringLiteral("MAPS"));
        if (fatRoot.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        stickFixture fat(fatRoot);
        const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 8)); // FAT keeps even seconds
        QVERIFY(fat.addShapeSet(QStringLiteral("shape/FIELD.shp"),
                                {QStringLiteral(".shx"), QStringLiteral(".dbf")}, stamp));
        root = fatRoot;
        auto manager = openManager();
        // The shown date equals the stamp the set was written with, since FAT keeps no creation
        // time.
        QCOMPARE(manager->listView(3)->getAllLineTexts(),
                 QList<QStringList>({{"FIELD.shp", longDate(stamp)}}));
    }
};

TILLVANE_TEST_MAIN(TestUsbManagerWidget)
#include "TestUsbManagerWidget.moc"
