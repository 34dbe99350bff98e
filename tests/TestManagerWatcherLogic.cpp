#include "manager/usbManagerWidget.h"

#include "drives/usbDriveInfoStruct.h"
#include "workers/fileWorkerThread.h"

#include "support/fakePlatform.h"
#include "support/managerTesting.h"
#include "support/stickFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/vrcFixture.h"

#include <QTemporaryDir>

// The manager over a plain folder as the stick, with a watcher that tells only what the test
// tells: what the manager asks it to watch, and how its notices change the rows. No file-system
// notice, FUSE or archiver is involved.
class TestManagerWatcherLogic : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> folder;
    QString root;
    std::unique_ptr<fakePlatform> platform;
    std::unique_ptr<usbManagerWidget> manager;

    void openManager()
    {
        selectedUsbDrivePath = root;
        manager = std::make_unique<usbManagerWidget>(platform->services());
        manager->show();
        QTRY_VERIFY(managerTesting::idle(manager.get()));
        QVERIFY(platform->watcher);
    }

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        root = folder->filePath(QStringLiteral("STICK/"));
        stickFixture stick(root);
        QVERIFY(stick.addConfiguration(QStringLiteral("sprayer/OLD.vrc")));
        QVERIFY(stick.addShapeSet(QStringLiteral("shape/FIELD.shp")));
        platform = std::make_unique<fakePlatform>();
    }

    void cleanup()
    {
        manager.reset();
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
        platform.reset();
        selectedUsbDrivePath.clear();
        folder.reset();
    }

    // The watcher is made over the layout's five folders, and every listed file is added to it.
    void watchesTheLayoutAndItsFiles()
    {
        openManager();
        QVERIFY(!manager->watcher()); // not the system's
        QCOMPARE(platform->watcher->directories(),
                 (QStringList{root, root + "sprayer/version", root + "sprayer/", root + "shape/",
                              root + "localizedSpraying/"}));
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 1);
        QVERIFY(platform->watcher->files().contains(root + "sprayer/OLD.vrc"));
        QVERIFY(platform->watcher->files().contains(root + "shape/FIELD.shp"));
    }

    // A new file gets its row only once its folder's notice has come, and then once.
    void folderNoticeAddsTheNewFile()
    {
        openManager();
        QVERIFY(
            testFolders::writeFile(root + QStringLiteral("sprayer/NEW.vrc"), vrcFixture::configuration(7)));
        QCoreApplication::processEvents();
        QVERIFY(managerTesting::idle(manager.get()));
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);

        platform->watcher->tellFolder(root + QStringLiteral("sprayer/"));
        platform->watcher->tellFolder(root + QStringLiteral("sprayer/"));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        QTRY_VERIFY(managerTesting::idle(manager.get()));
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        QVERIFY(platform->watcher->files().contains(root + "sprayer/NEW.vrc"));
    }

    // A file's notice for a file gone takes its row and its watch away, and touches no other row.
    void fileNoticeRemovesTheGoneFile()
    {
        openManager();
        QVERIFY(QFile::remove(root + QStringLiteral("shape/FIELD.shp")));
        platform->watcher->tellFiles({root + QStringLiteral("shape/FIELD.shp")});
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ShpTab), 0);
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);
        QVERIFY(!platform->watcher->files().contains(root + "shape/FIELD.shp"));
    }
};

TILLVANE_TEST_MAIN(TestManagerWatcherLogic)
#include "TestManagerWatcherLogic.moc"
