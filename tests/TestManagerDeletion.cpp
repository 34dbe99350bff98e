/*
 * Drives deletion through the real manager on a stick that managerStickFixture prepares. A test
 * adds files, opens the manager, selects a row by emitting selectionChange, releases the round or
 * rename button, and waits for the overlay dialog. Checks cover where the overlay sits and its
 * painted pixels, the blur effect, which files the Delete answer removes, and the rule that a row
 * goes only after the watcher's notice. Further tests change the stick under an open question:
 * they remove a listed file, move the stick folder away, or swap a folder for a link, then check
 * that nothing else is removed and what is logged. cleanup requires that no file worker thread is
 * still alive.
 */
#include "manager/usbManagerWidget.h"

#include "drives/usbDriveInfoStruct.h"
#include "manager/customTabWidget.h"
#include "manager/dialogs/deleteFileDialog.h"
#include "manager/dialogs/editConfigurationNameDialog.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "widgets/customListView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsCircleButton.h"
#include "workers/fileWorkerThread.h"

#include "support/byteNamedFiles.h"
#include "support/logCatcher.h"
#include "support/managerOverlayTesting.h"
#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/mediaRootFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/quorixArchiveFixture.h"
#include "support/stickFixture.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace managerOverlayTesting;
using overlayDialogTesting::clickChild;
using overlayDialogTesting::waitForFade;

namespace {
bool exists(const QString& path)
{
    // Any entry kind except Missing counts, so a folder or link at the path also counts as
    // existing.
    return nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Missing;
}

// A Latin-1 name, as a FAT stick written elsewhere holds it.
QString latin1(const char* bytes)
{
    // Turns raw bytes into the name the manager would list; the "not UTF-8" row uses it.
    return nativeFileSystem::decodeName(QByteArray(bytes));
}
} // namespace

// Deleting listed files through the real manager on a real stick: the question over the window,
// the removal, and the row that goes with the watcher's notice.
class TestManagerDeletion : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    QString root;
    stickFixture* stick = nullptr;
    usbManagerWidget* manager = nullptr;

    void useStick(const QString& name)
    {
        const QString unavailable = fixture->useStick(name);
        // An empty string means the stick is ready; otherwise the reason is printed. root and
        // stick are refreshed because a test may switch to another stick name.
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        root = fixture->root;
        stick = fixture->stick.get();
    }

    void addFiles(const QStringList& files)
    {
        // Empty on success, otherwise the text of the failure.
        const QString failed = fixture->addFiles(files);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void openManager()
    {
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
    }

    // Selects the file's row, releases the round button and waits for the question.
    deleteFileDialog* askToDelete(int tab, const QString& relative)
    {
        // The tab is switched first and the row is found by full path. The result is nullptr when
        // there is no row, no dialog opens, or the fade fails, so callers only need QVERIFY on it.
        manager->tabs()->setCurrentIndex(tab);
        const int row = rowOf(manager, tab, root + relative);
        if (row < 0)
            return nullptr;
        Q_EMIT manager->listView(tab)->selectionChange(row);
        clickRoundButton(manager);
        deleteFileDialog* dialog = openOverlay<deleteFileDialog>();
        return dialog && waitForFade(dialog) ? dialog : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<managerStickFixture>();
        useStick(QStringLiteral("STICK"));
    }

    void cleanup()
    {
        manager = nullptr;
        stick = nullptr;
        fixture.reset();
        QCOMPARE(fileWorkerThread::liveCount(), 0);
    }

    // The frame over the real manager: the panel and buttons where they belong on 880 x 650, the
    // window blurred while the question is open, and Cancel removing nothing, the blur and the
    // dialog.
    void frameOverTheManager_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("answer");
        // Expected top-left corners of the answer and Cancel buttons, each 100 x 40; the rename
        // dialog places them slightly differently.
        QTest::addColumn<QPoint>("cancel");
        QTest::newRow("delete") << "delete" << QPoint(320, 405) << QPoint(460, 405);
        QTest::newRow("rename") << "rename" << QPoint(325, 410) << QPoint(455, 410);
    }

    void frameOverTheManager()
    {
        QFETCH(QString, kind);
        QFETCH(QPoint, answer);
        QFETCH(QPoint, cancel);
        addFiles({QStringLiteral("sprayer/CONF.vrc")});
        openManager();
        QCOMPARE(manager->size(), QSize(880, 650));
        QVERIFY(!manager->graphicsEffect());

        Q_EMIT manager->listView(0)->selectionChange(0);
        // The spy must count exactly one forceHoverLeave by the time the dialog is gone.
        QSignalSpy hoverLeave(manager, &usbManagerWidget::forceHoverLeave);
        QWidget* dialog = nullptr;
        if (kind == QLatin1String("delete")) {
            clickRoundButton(manager);
            dialog = openOverlay<deleteFileDialog>();
        } else {
            // Waits for the rename button to reach y 40 before it is clicked.
            QTRY_COMPARE(manager->renameSendButtons()->getButton1()->pos().y(), 40.0);
            clickRenameButton(manager);
            dialog = openOverlay<editConfigurationNameDialog>();
        }
        QVERIFY(dialog);
        QPointer<QWidget> alive(dialog);
        QVERIFY(qobject_cast<QGraphicsBlurEffect*>(manager->graphicsEffect()));
        // A child of the manager's window, over the whole of it.
        QCOMPARE(dialog->parentWidget(), manager);
        QVERIFY(manager->isWindow());
        // The dialog fills the manager's rect, and since the manager is a window, its global rect
        // equals the manager's geometry.
        QCOMPARE(dialog->geometry(), manager->rect());
        QCOMPARE(QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size()), manager->geometry());
        QVERIFY(waitForFade(dialog));

        const QString answerName = kind == QLatin1String("delete") ? "deleteButton" : "renameButton";
        QCOMPARE(dialog->findChild<QPushButton*>(answerName)->geometry(), QRect(answer, QSize(100, 40)));
        QCOMPARE(dialog->findChild<QPushButton*>("cancelButton")->geometry(), QRect(cancel, QSize(100, 40)));
        // The panel's border runs from (240, 175) to (639, 474), light inside, the veil outside.
        const QImage picture = paintedControlTesting::grabImage(dialog);
        // The border corners are black, one pixel inside is grey 240, and one pixel outside is the
        // veil with alpha 180.
        for (const QPoint corner : {QPoint(240, 175), QPoint(639, 474)})
            QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(corner), Qt::black));
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(241, 176), QColor(240, 240, 240)));
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(638, 473), QColor(240, 240, 240)));
        QCOMPARE(picture.pixelColor(239, 174).alpha(), 180);
        QCOMPARE(picture.pixelColor(640, 475).alpha(), 180);

        QVERIFY(clickChild(dialog, QStringLiteral("cancelButton")));
        // Cancel destroys the dialog, which nulls the QPointer.
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!manager->graphicsEffect());
        // One hover-leave per question; Cancel keeps the file and its single configuration row.
        QCOMPARE(hoverLeave.count(), 1);
        QVERIFY(exists(root + "sprayer/CONF.vrc"));
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);
    }

    // Each kind of row, end to end: Delete removes its file (a shape set with its companions,
    // named from the file name alone), and the row goes through the watcher's notice.
    void deletesEachKind_data()
    {
        QTest::addColumn<QString>("stickName");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("target");
        // The files expected to be removed; every other file in files must remain.
        QTest::addColumn<QStringList>("gone");
        const QString conf = QStringLiteral("sprayer/CONF_B.vrc");
        QTest::newRow("Solvik configuration")
            << "STICK" << 0 << QStringList{"sprayer/CONF_A.vrc", conf} << conf << QStringList{conf};
        QTest::newRow("Quorix export") << "STICK" << 0 << QStringList{"sprayer/CONF_A.vrc", "sprayer/EXP.qcf"}
                                       << "sprayer/EXP.qcf" << QStringList{"sprayer/EXP.qcf"};
        QTest::newRow("Solvik update") << "STICK" << 1 << QStringList{"sprayer/version/UPD.vrc", "PKG.quf"}
                                       << "sprayer/version/UPD.vrc" << QStringList{"sprayer/version/UPD.vrc"};
        QTest::newRow("Quorix package") << "STICK" << 1 << QStringList{"sprayer/version/UPD.vrc", "PKG.quf"}
                                        << "PKG.quf" << QStringList{"PKG.quf"};
        const QString qmf = QStringLiteral("filesCollection_8001234_25122020_1530.qmf");
        QTest::newRow("job collection")
            << "STICK" << 2 << QStringList{qmf, "filesCollection_8001235_25122020_1530.qmf"} << qmf
            << QStringList{qmf};
        QTest::newRow("variable-rate set")
            << "STICK" << 3 << QStringList{"shape/F.shp", "shape/F.shx", "shape/F.dbf",
                                           "shape/G.shp", "shape/G.shx", "shape/G.dbf"}
            << "shape/F.shp" << QStringList{"shape/F.shp", "shape/F.shx", "shape/F.dbf"};
        QTest::newRow("localized-spraying set")
            << "STICK" << 4
            << QStringList{"localizedSpraying/W.shp", "localizedSpraying/W.shx", "localizedSpraying/W.dbf"}
            << "localizedSpraying/W.shp"
            << QStringList{"localizedSpraying/W.shp", "localizedSpraying/W.shx", "localizedSpraying/W.dbf"};
        // With a capitalised extension only the named file goes and its lower-case companions
        // stay.
        QTest::newRow("set in capitals: only its own file")
            << "STICK" << 3 << QStringList{"shape/F.SHP", "shape/F.shx", "shape/F.dbf"} << "shape/F.SHP"
            << QStringList{"shape/F.SHP"};
        // A stick whose own name ends like a set still has its set removed in full.
        QTest::newRow("stick named like a set")
            << "maps.shp.d" << 3 << QStringList{"shape/F.shp", "shape/F.shx", "shape/F.dbf"} << "shape/F.shp"
            << QStringList{"shape/F.shp", "shape/F.shx", "shape/F.dbf"};
        const QString odd = QStringLiteral("sprayer/-\"q\" 'x' é.vrc");
        QTest::newRow("quotes, blanks, leading dash, non-ASCII")
            << "STICK" << 0 << QStringList{odd, "sprayer/-.vrc"} << odd << QStringList{odd};
        const QString notUtf8 = latin1("filesCollection_caf\xe9_25122020_1530.qmf");
        QTest::newRow("not UTF-8") << "STICK" << 2 << QStringList{notUtf8, qmf} << notUtf8
                                   << QStringList{notUtf8};
    }

    void deletesEachKind()
    {
        QFETCH(QString, stickName);
        QFETCH(int, tab);
        QFETCH(QStringList, files);
        QFETCH(QString, target);
        QFETCH(QStringList, gone);
        // Any row whose names contain ".q" is skipped without the archiver; that covers .qcf, .quf
        // and .qmf files alike.
        if (quorixArchiveFixture::archiver().isEmpty() && files.join(' ').contains(".q"))
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7-Zip archiver (p7zip-full)")));
        // init has already prepared "STICK", so only the other name needs a new stick.
        if (stickName != QLatin1String("STICK"))
            useStick(stickName);
        addFiles(files);
        openManager();
        const int rows = manager->recordCount(tab);
        QVERIFY(rows > 0);

        deleteFileDialog* dialog = askToDelete(tab, target);
        QVERIFY(dialog);
        QPointer<deleteFileDialog> alive(dialog);
        // The spy is connected before the click so the notice for the removed file is caught.
        QSignalSpy notices(manager->watcher(), &stickWatcher::fileChanged);
        QVERIFY(clickChild(dialog, QStringLiteral("deleteButton")));
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!manager->graphicsEffect());

        for (const QString& file : files)
            QVERIFY2(exists(root + file) != gone.contains(file), qPrintable(file));
        // The row waits for the watcher.
        QTRY_COMPARE(manager->recordCount(tab), rows - 1);
        // The first notice names the target itself; for a shape set that is its .shp file.
        QCOMPARE(notices.first().first().toString(), root + target);
        QCOMPARE(manager->listView(tab)->lineCount(), rows - 1);
        QCOMPARE(rowOf(manager, tab, root + target), -1);
        QVERIFY(!manager->watcher()->files().contains(root + target));
        // After the removal no row stays selected.
        QCOMPARE(manager->selectedIndex(tab), -1);
    }

    // The question over the real manager in both languages: the veil darkens the window, the
    // panel stands out. With TILLVANE_LOOK_DIR set, the pictures are kept there.
    void looksOverTheManager_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("UK") << "UK"
                            << "Are you sure you want to delete the configuration";
        QTest::newRow("FR") << "FR"
                            << "Êtes vous certain de vouloir supprimer la configuration";
    }

    void looksOverTheManager()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        // The language holds for the scope's lifetime and so covers the whole test.
        const overlayDialogTesting::languageScope scope(language);
        addFiles({"sprayer/field 3.vrc"});
        openManager();
        // The window as it is without the overlay, which lies inside it once open.
        const QColor beneath = manager->grab().toImage().pixelColor(20, 300);
        deleteFileDialog* dialog = askToDelete(usbManagerWidget::ConfigurationTab, "sprayer/field 3.vrc");
        QVERIFY(dialog);
        QCOMPARE(overlayDialogTesting::sceneLabel(dialog, QStringLiteral("titleLabel"))->text(), title);
        QImage picture;
        QVERIFY(composeLook(manager, dialog, "manager-delete-" + language, &picture));
        // The veil must at least halve the lightness: a beneath value of 200 needs below 101.
        QVERIFY(picture.pixelColor(20, 300).lightness() < beneath.lightness() / 2 + 1);
        QVERIFY(paintedControlTesting::sameColour(picture.pixelColor(440, 180), QColor(240, 240, 240)));
        QVERIFY(clickChild(dialog, QStringLiteral("cancelButton")));
        QTRY_VERIFY(!openOverlay<deleteFileDialog>());
    }

    // A set whose companion another program took away is still removed, without a word.
    void setWithAMissingCompanion()
    {
        addFiles({"shape/F.shp", "shape/F.shx", "shape/F.dbf"});
        openManager();
        // The companion is removed after the manager listed the set, as if by another program.
        QVERIFY(nativeFileSystem::removeFile(root + "shape/F.shx"));
        deleteFileDialog* dialog = askToDelete(usbManagerWidget::ShpTab, "shape/F.shp");
        QVERIFY(dialog);
        QVERIFY(clickChild(dialog, QStringLiteral("deleteButton")));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ShpTab), 0);
        QVERIFY(!exists(root + "shape/F.shp"));
        QVERIFY(!exists(root + "shape/F.dbf"));
        // No second dialog (an error message) appears for the missing file.
        QVERIFY(!openOverlay<deleteFileDialog>());
    }

    // The watcher changes the list under the open question: Delete then removes nothing at all,
    // neither the file asked about nor the one that has moved to its row.
    void listChangedUnderTheQuestion_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("askedRow");
        // askedRow is the row selected; removedRow is the file removed by another program while
        // the question is open.
        QTest::addColumn<int>("removedRow");
        const QStringList confs{"sprayer/A.vrc", "sprayer/B.vrc", "sprayer/C.vrc"};
        // Rows A, B, C: asking about row 1 (B) and then removing A moves C into row 1.
        QTest::newRow("configuration: its row names another file") << 0 << confs << 1 << 0;
        // Asking about row 2 (C) and removing A leaves two rows, so row 2 is past the end.
        QTest::newRow("configuration: its row beyond the end") << 0 << confs << 2 << 0;
        QTest::newRow("configuration: its own file went") << 0 << confs << 1 << 1;
        const QStringList qmfs{"filesCollection_1_01012020_0101.qmf", "filesCollection_2_01012020_0101.qmf",
                               "filesCollection_3_01012020_0101.qmf"};
        QTest::newRow("job collection: its row names another file") << 2 << qmfs << 1 << 0;
        QTest::newRow("update: its row names another file")
            << 1 << QStringList{"sprayer/version/A.vrc", "sprayer/version/B.vrc", "sprayer/version/C.vrc"}
            << 1 << 0;
        QTest::newRow("shape set: its row names another set")
            << 3 << QStringList{"shape/A.shp", "shape/A.shx", "shape/A.dbf", "shape/B.shp", "shape/B.shx",
                                "shape/B.dbf", "shape/C.shp", "shape/C.shx", "shape/C.dbf"}
            << 1 << 0;
    }

    void listChangedUnderTheQuestion()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, files);
        QFETCH(int, askedRow);
        QFETCH(int, removedRow);
        addFiles(files);
        openManager();
        QCOMPARE(manager->recordCount(tab), 3);
        // For the shape tab and any tab not named, the default branch reads the shape record's
        // absolute path.
        const auto pathAt = [this, tab](int row) {
            switch (tab) {
            case usbManagerWidget::ConfigurationTab:
                return manager->configurationRecords().at(row).configurationFilePath;
            case usbManagerWidget::UpdateTab:
                return manager->updateRecords().at(row).filePath;
            case usbManagerWidget::QmfTab:
                return manager->qmfRecords().at(row).filePath;
            default:
                return manager->shpRecords().at(row).absoluteFilePath();
            }
        };
        const QString asked = pathAt(askedRow);
        const QString removed = pathAt(removedRow);
        QStringList stay;
        // stay holds the two paths that must survive, whatever Delete does.
        for (int i = 0; i < 3; ++i) {
            if (i != removedRow)
                stay << pathAt(i);
        }

        // The dialog is looked up by the path relative to root.
        deleteFileDialog* dialog = askToDelete(tab, asked.mid(root.size()));
        QVERIFY(dialog);
        logCatcher log;
        QVERIFY(nativeFileSystem::removeFile(removed));
        // The watcher must have dropped the row before Delete is clicked, so the question truly
        // refers to a changed list.
        QTRY_COMPARE(manager->recordCount(tab), 2);
        QVERIFY(clickChild(dialog, QStringLiteral("deleteButton")));
        QTRY_VERIFY(!openOverlay<deleteFileDialog>());
        QVERIFY(!manager->graphicsEffect());
        for (const QString& path : stay)
            QVERIFY2(exists(path), qPrintable(path));
        for (const QString& file : files)
            QVERIFY2(exists(root + file) || root + file == removed, qPrintable(file));
        QCOMPARE(manager->recordCount(tab), 2);
        // The log must name the asked file with "no longer stands for".
        QVERIFY(log.has({"no longer stands for", asked.mid(root.size())}));
    }

    // The stick went while the question was open (here its folder was moved away): nothing is
    // removed, the failure is logged, and the dialog is answered cleanly.
    void stickGone()
    {
        addFiles({"filesCollection_1_01012020_0101.qmf"});
        openManager();
        deleteFileDialog* dialog =
            askToDelete(usbManagerWidget::QmfTab, "filesCollection_1_01012020_0101.qmf");
        QVERIFY(dialog);
        // The new place is under the media folder, outside root.
        const QString away = fixture->media->path() + "/away";
        // Moving root away makes the stick appear gone while the dialog is open.
        QVERIFY(byteNamedFiles::rename(root, away));
        logCatcher log;
        QVERIFY(clickChild(dialog, QStringLiteral("deleteButton")));
        QTRY_VERIFY(!openOverlay<deleteFileDialog>());
        // The log must name the handler, the failure and the file.
        QVERIFY(
            log.has({"handleDeleteQmfFile()", "could not remove", "filesCollection_1_01012020_0101.qmf"}));
        // The file is still whole in the folder's new place.
        QVERIFY(exists(away + "/filesCollection_1_01012020_0101.qmf"));
        QVERIFY(!manager->graphicsEffect());
    }

    // A layout folder that became a link while the manager was open is not written through.
    void linkedFolderIsNotWrittenThrough()
    {
        addFiles({"shape/F.shp", "shape/F.shx", "shape/F.dbf"});
        openManager();
        deleteFileDialog* dialog = askToDelete(usbManagerWidget::ShpTab, "shape/F.shp");
        QVERIFY(dialog);
        // Another program swaps the folder for a link to a copy elsewhere.
        stickFixture elsewhere;
        // The copies elsewhere each hold "x", separate from the stick's own files.
        for (const char* name : {"F.shp", "F.shx", "F.dbf"})
            QVERIFY(elsewhere.addFile("shape/" + QString(name), "x"));
        // The real folder moves to shape.old and a link named shape takes its place.
        QVERIFY(byteNamedFiles::rename(root + "shape", root + "shape.old"));
        QVERIFY(stick->addLink("shape", elsewhere.path("shape")));
        QVERIFY(clickChild(dialog, QStringLiteral("deleteButton")));
        QTRY_VERIFY(!openOverlay<deleteFileDialog>());
        for (const char* name : {"F.shp", "F.shx", "F.dbf"})
            QVERIFY(exists(elsewhere.path("shape/" + QString(name))));
    }
};

TILLVANE_TEST_MAIN(TestManagerDeletion)
#include "TestManagerDeletion.moc"
