/*
 * Drives the manager widget through whole configuration renames on stick fixtures and checks the
 * file system, the configuration records, the list rows, the watcher's file list and the log
 * afterwards. Each test calls useStick first, since that sets root, then openManager, which writes
 * the files before the manager opens and so lets its first scan list them. Next askToRename
 * selects a row and opens the overlay dialog, and answer types a name and submits it. The fixture,
 * root and manager are shared per test, rebuilt in init and dropped in cleanup.
 */
#include "manager/usbManagerWidget.h"

#include "drives/usbDriveInfoStruct.h"
#include "manager/customTabWidget.h"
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
#include "support/quorixArchiveFixture.h"
#include "support/stickFixture.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

using namespace managerOverlayTesting;
using overlayDialogTesting::clickChild;
using overlayDialogTesting::sceneLabel;
using overlayDialogTesting::waitForFade;

namespace {
bool exists(const QString& path)
{
    // Any kind the native status reports other than Missing counts as present, whether a file, a
    // folder or a link.
    return nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Missing;
}
} // namespace

// Renaming a configuration through the real manager on a real stick: the dialog's checks, the
// file renamed beside itself, and the row and the watch that follow it without the watcher
// taking the rename for a change of its own.
class TestManagerRename : public QObject
{
    Q_OBJECT
private:
    // A fresh fixture per test function and data row, so no stick, manager or file carries over
    // between cases.
    std::unique_ptr<managerStickFixture> fixture;
    // Joined directly with relative paths such as sprayer/A.vrc, and cut off again with
    // mid(root.size()), so paths built from it match the manager's records exactly.
    QString root;
    // Borrowed from the fixture, which owns it; cleared in cleanup before the fixture goes so it
    // never points at a destroyed widget.
    usbManagerWidget* manager = nullptr;

    // Why the stick cannot be made (a FAT one where none mounts), or empty.
    QString useStick(const QString& name)
    {
        // Root is read only after the fixture has chosen the stick, because each stick kind has
        // its own mount point.
        const QString unavailable = fixture->useStick(name);
        root = fixture->root;
        return unavailable;
    }

    void openManager(const QStringList& files)
    {
        // The files must be on the stick before the manager opens; a non-empty result names what
        // could not be written.
        const QString failed = fixture->addFiles(files);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
        // New rows on the configuration tab would get their dot.
        manager->tabs()->setCurrentIndex(usbManagerWidget::QmfTab);
    }

    // Selects the configuration's row and opens the dialog with the rename button.
    editConfigurationNameDialog* askToRename(const QString& relative)
    {
        // A negative row means the path is not listed; the helper then returns null and the
        // caller's QVERIFY fails.
        const int row = rowOf(manager, usbManagerWidget::ConfigurationTab, root + relative);
        if (row < 0)
            return nullptr;
        // List view 0 is the one whose rows the tests compare with the configuration records, so
        // selecting there picks the configuration named by relative.
        Q_EMIT manager->listView(0)->selectionChange(row);
        graphicsCircleButton* button = manager->renameSendButtons()->getButton1();
        // The click waits until the container's first button stands at y 40; if qWaitFor times
        // out, null is returned instead of clicking.
        if (!QTest::qWaitFor([button] { return button->pos().y() == 40.0; }))
            return nullptr;
        clickRenameButton(manager);
        auto* dialog = openOverlay<editConfigurationNameDialog>();
        // The dialog counts as ready only once its fade finishes, so typing never reaches a
        // half-shown overlay.
        return dialog && waitForFade(dialog) ? dialog : nullptr;
    }

    // Types the name (one with a control character is pasted, as no key gives it) and answers
    // with Return or the button.
    static void answer(editConfigurationNameDialog* dialog, const QString& typed, bool byReturnKey)
    {
        // Found by object name, so renaming that child in the dialog breaks every answer.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("newNameEdit"));
        // Any code below 0x20 (the NUL and \x01 rows) switches to insert, since no key event
        // produces it.
        if (std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.unicode() < 0x20; })) {
            edit->insert(typed);
        } else {
            // Key by key; keyClicks takes ASCII only.
            for (const QChar c : typed) {
                // Each character goes as event text with Key_unknown, which lets é and other
                // non-ASCII characters reach the edit unchanged.
                QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
        // Return is sent to the edit itself, so the dialog's Return handling and its rename button
        // are exercised apart.
        if (byReturnKey)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QVERIFY(clickChild(dialog, QStringLiteral("renameButton")));
    }

private Q_SLOTS:
    void init() { fixture = std::make_unique<managerStickFixture>(); }

    // Order matters: the borrowed pointer is cleared, the fixture then destroys the manager, and a
    // live count of zero shows every file worker thread ended with it.
    void cleanup()
    {
        manager = nullptr;
        fixture.reset();
        QCOMPARE(fileWorkerThread::liveCount(), 0);
    }

    // An empty refusal means the rename must succeed and land at renamed; a non-empty refusal
    // means renamed stays empty and the file must stay put.
    void renames_data()
    {
        QTest::addColumn<QString>("stickName");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturnKey");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("renamed");
        // Every refusal row renames this file while CONF_B.vrc sits beside it, so CONF_B is a name
        // already taken.
        const QString conf = QStringLiteral("sprayer/CONF_A.vrc");
        const QString noInput = QStringLiteral("No input");
        const QString taken = QStringLiteral("This name already exists");
        QTest::newRow("valid name") << "STICK" << conf << "north field" << false << ""
                                    << "sprayer/north field.vrc";
        QTest::newRow("Return key") << "STICK" << conf << "north" << true << ""
                                    << "sprayer/north.vrc";
        // Blanks are simplified: "  north   field " becomes "north field", giving sprayer/north
        // field.vrc.
        QTest::newRow("blanks simplified") << "STICK" << conf << "  north   field " << false << ""
                                           << "sprayer/north field.vrc";
        QTest::newRow("Quorix export keeps .qcf") << "STICK"
                                                  << "sprayer/EXP.qcf"
                                                  << "north" << false << ""
                                                  << "sprayer/north.qcf";
        // Only the last extension is kept: typing c for a.b.vrc yields c.vrc, not c.b.vrc.
        QTest::newRow("a.b.vrc becomes c.vrc") << "STICK"
                                               << "sprayer/a.b.vrc"
                                               << "c" << false << ""
                                               << "sprayer/c.vrc";
        QTest::newRow("quotes, dash, non-ASCII") << "STICK" << conf << "-\"q\" 'x' é" << true << ""
                                                 << "sprayer/-\"q\" 'x' é.vrc";
        QTest::newRow("stick folder named like the file") << "CONF_A.vrc" << conf << "north" << false << ""
                                                          << "sprayer/north.vrc";
        QTest::newRow("free name on FAT") << "FAT" << conf << "North" << false << ""
                                          << "sprayer/North.vrc";
        QTest::newRow("existing name") << "STICK" << conf << "CONF_B" << false << taken << "";
        // A file's own unchanged name is refused as taken, not accepted as a no-op.
        QTest::newRow("its own name, Return key") << "STICK" << conf << "CONF_A" << true << taken << "";
        // On FAT the comparison ignores case, so conf_a clashes with CONF_A.vrc.
        QTest::newRow("case only on FAT") << "FAT" << conf << "conf_a" << false << taken << "";
        QTest::newRow("other configuration's name in other case on FAT")
            << "FAT" << conf << "Conf_B" << true << taken << "";
        QTest::newRow("slash") << "STICK" << conf << "../north" << false << noInput << "";
        QTest::newRow("dot dot") << "STICK" << conf << ".." << false << noInput << "";
        QTest::newRow("NUL") << "STICK" << conf << QStringLiteral("no") + QChar(0) + QStringLiteral("rth")
                             << false << noInput << "";
        QTest::newRow("empty") << "STICK" << conf << "" << true << noInput << "";
        QTest::newRow("blanks only") << "STICK" << conf << "   " << false << noInput << "";
        // FAT names hold none of these; the rename would fail, and a FAT driver may lose the file.
        for (const char* refused : {"\"", "*", "/", ":", "<", ">", "?", "\\", "|"})
            QTest::addRow("%s on FAT", refused)
                << "FAT" << conf << QStringLiteral("north%1field").arg(QLatin1String(refused)) << false
                << noInput << "";
        QTest::newRow("control character on FAT")
            << "FAT" << conf << QStringLiteral("north\x01field") << true << noInput << "";
        // Linux file systems take every one of them.
        QTest::newRow("what FAT refuses on a plain folder")
            << "STICK" << conf << "a\"*:<>?\\|b" << false << ""
            << "sprayer/a\"*:<>?\\|b.vrc";
    }

    // Each row opens the manager with its file and CONF_B.vrc, answers the dialog, then checks
    // either the refusal or the completed rename.
    void renames()
    {
        QFETCH(QString, stickName);
        QFETCH(QString, file);
        QFETCH(QString, typed);
        QFETCH(bool, byReturnKey);
        QFETCH(QString, refusal);
        QFETCH(QString, renamed);
        // Quorix exports need the archiver to be built, so that row is skipped where it is absent.
        if (file.endsWith(".qcf") && quorixArchiveFixture::archiver().isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7-Zip archiver (p7zip-full)")));
        if (const QString unavailable = useStick(stickName); !unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        openManager({file, QStringLiteral("sprayer/CONF_B.vrc")});
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        const int row = rowOf(manager, usbManagerWidget::ConfigurationTab, root + file);
        // The row's cells are kept so that after renaming only the name column may differ.
        const QStringList cellsBefore = manager->listView(0)->getAllLineTexts().at(row);
        // Raw folder entries are listed so a refused answer can be shown to have touched nothing
        // on disk.
        const QStringList folderBefore = byteNamedFiles::entries(root + "sprayer");

        editConfigurationNameDialog* dialog = askToRename(file);
        QVERIFY(dialog);
        // Becomes null once the dialog is deleted, which tells a closed dialog from one still
        // showing.
        QPointer<editConfigurationNameDialog> alive(dialog);
        // Created before answering so the folder notice caused by the rename itself is caught.
        QSignalSpy folderNotices(manager->watcher(), &stickWatcher::directoryChanged);
        logCatcher log;
        answer(dialog, typed, byReturnKey);

        if (!refusal.isEmpty()) {
            QVERIFY(!alive.isNull() && dialog->isVisible());
            QLabel* refusalLine = sceneLabel(dialog, QStringLiteral("errorLabel"));
            QVERIFY(refusalLine);
            QCOMPARE(refusalLine->text(), refusal);
            QVERIFY(exists(root + file));
            // The folder listing is compared whole, so no stray or half-renamed entry may appear.
            QCOMPARE(byteNamedFiles::entries(root + "sprayer"), folderBefore);
            QVERIFY(clickChild(dialog, QStringLiteral("cancelButton")));
            QTRY_VERIFY(alive.isNull());
            QCOMPARE(manager->configurationRecords().at(row).configurationFilePath, root + file);
            // Cancelling must leave no graphics effect on the manager once the overlay is gone.
            QVERIFY(!manager->graphicsEffect());
            return;
        }

        QTRY_VERIFY(alive.isNull());
        QVERIFY(!manager->graphicsEffect());
        QVERIFY(!exists(root + file));
        QVERIFY(exists(root + renamed));
        // The same row, with the new name and its other cells as they were.
        QCOMPARE(manager->configurationRecords().at(row).configurationFilePath, root + renamed);
        QStringList cellsAfter = cellsBefore;
        // Column 1 holds the bare file name, e.g. north field.vrc for sprayer/north field.vrc.
        cellsAfter[1] = QFileInfo(renamed).fileName();
        QCOMPARE(manager->listView(0)->getAllLineTexts().at(row), cellsAfter);
        // The watch moves to the new path and the old one is dropped, so later changes to the
        // renamed file are still seen.
        QVERIFY(manager->watcher()->files().contains(root + renamed));
        QVERIFY(!manager->watcher()->files().contains(root + file));

        // The rename's own folder notice is swallowed: no check takes the new name up, no row
        // goes, none is marked new.
        QTRY_VERIFY(!folderNotices.isEmpty());
        // This log line shows the manager matched the notice to its own rename and ignored it.
        QVERIFY(log.has({"Do not do anything ... file just renamed !"}));
        QTRY_VERIFY(managerTesting::idle(manager));
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        // No row may be marked new, which would mean the renamed file was taken for one just
        // added.
        QCOMPARE(managerTesting::newRowNames(manager->listView(0)), QStringList());
        QVERIFY(!manager->tabIndicator(usbManagerWidget::ConfigurationTab));
    }

    // The stick refuses a name that the dialog let through. A read-only stick keeps the file, and
    // the row, its record and its watch stay as they were; fusefat loses a file that it refuses to
    // give a name beyond ASCII, and no notice tells of it: its row, record, count and watch go as
    // for a file taken off the stick.
    void stickRefusesTheRename_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fileStays");
        QTest::newRow("read-only: the file stays") << true << "north" << true;
        // Typing été makes the FAT driver refuse a name beyond ASCII and lose the file.
        QTest::newRow("the driver loses the file") << false << QStringLiteral("été") << false;
    }

    void stickRefusesTheRename()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, typed);
        QFETCH(bool, fileStays);
        if (const QString unavailable = useStick(QStringLiteral("FAT")); !unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        // Both files are written before any read-only remount, as nothing could be added
        // afterwards.
        const QString failed = fixture->addFiles({"sprayer/A.vrc", "sprayer/B.vrc"});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        if (readOnly)
            QVERIFY(fixture->media->remountFatStickReadOnly(QStringLiteral("CFG")));
        openManager({});
        const QString a = root + "sprayer/A.vrc";
        const QString b = root + "sprayer/B.vrc";
        const QList<configurationFileInfoStruct> recordsBefore = manager->configurationRecords();
        const QList<QStringList> rowsBefore = manager->listView(0)->getAllLineTexts();
        // B's cells are kept for the lost-file case, where its row must be the only one left.
        const QStringList bCells = rowsBefore.at(rowOf(manager, usbManagerWidget::ConfigurationTab, b));
        const QString captionBefore = manager->tabs()->tabText(usbManagerWidget::ConfigurationTab);
        // The tab caption ends with the file count, so its change from 2 files to 1 file can be
        // checked.
        QVERIFY(captionBefore.endsWith("\n2 files"));

        editConfigurationNameDialog* dialog = askToRename("sprayer/A.vrc");
        QVERIFY(dialog);
        QPointer<editConfigurationNameDialog> alive(dialog);
        logCatcher log;
        answer(dialog, typed, false);
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!manager->graphicsEffect());
        // The failure is logged together with the path of A.
        QVERIFY(log.has({"the rename failed", a}));
        QStringList expectedFiles{QStringLiteral("B.vrc")};
        if (fileStays)
            expectedFiles.prepend(QStringLiteral("A.vrc"));
        // Only .vrc entries are compared, in listing order: A.vrc then B.vrc when A stays,
        // otherwise just B.vrc.
        QCOMPARE(byteNamedFiles::entries(root + "sprayer").filter(QStringLiteral(".vrc")), expectedFiles);
        QVERIFY(manager->watcher()->files().contains(b));

        if (fileStays) {
            QCOMPARE(manager->configurationRecords().size(), 2);
            for (int i = 0; i < 2; ++i)
                QCOMPARE(manager->configurationRecords().at(i).configurationFilePath,
                         recordsBefore.at(i).configurationFilePath);
            QCOMPARE(manager->listView(0)->getAllLineTexts(), rowsBefore);
            QCOMPARE(manager->tabs()->tabText(usbManagerWidget::ConfigurationTab), captionBefore);
            QVERIFY(manager->watcher()->files().contains(a));
            return;
        }
        // A lost file leaves one record, B's, with its row, a caption of 1 file, and A's watch
        // gone.
        QCOMPARE(manager->configurationRecords().size(), 1);
        QCOMPARE(manager->configurationRecords().first().configurationFilePath, b);
        QCOMPARE(manager->listView(0)->getAllLineTexts(), QList<QStringList>{bCells});
        QVERIFY(manager->tabs()->tabText(usbManagerWidget::ConfigurationTab).endsWith("\n1 file"));
        QVERIFY(!manager->watcher()->files().contains(a));
    }

    // The dialog with its refusal over the real manager in both languages. With TILLVANE_LOOK_DIR
    // set, the pictures are kept there.
    void looksOverTheManager_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("UK") << "UK";
        QTest::newRow("FR") << "FR";
    }

    void looksOverTheManager()
    {
        QFETCH(QString, language);
        // The language holds for this scope only, so the dialog's texts are built in it.
        const overlayDialogTesting::languageScope scope(language);
        QVERIFY(useStick(QStringLiteral("STICK")).isEmpty());
        openManager({"sprayer/field 3.vrc", "sprayer/north.vrc"});
        // openManager switched to QmfTab; the configuration tab is shown here so the picture holds
        // it.
        manager->tabs()->setCurrentIndex(usbManagerWidget::ConfigurationTab);
        editConfigurationNameDialog* dialog = askToRename("sprayer/field 3.vrc");
        QVERIFY(dialog);
        // north is taken by the other configuration, so the refusal line appears.
        answer(dialog, QStringLiteral("north"), true);
        QLabel* refusal = sceneLabel(dialog, QStringLiteral("errorLabel"));
        QVERIFY(refusal);
        // The refusal must fit its label's width in both languages, without clipping.
        QVERIFY(refusal->fontMetrics().horizontalAdvance(refusal->text()) <= refusal->width());
        QImage picture;
        QVERIFY(composeLook(manager, dialog, "manager-rename-refused-" + language, &picture));
        // The refusal is drawn in red below the editor.
        const QPoint centre = dialog->rect().center();
        bool red = false;
        // Scans 200 pixels across, 70 below the dialog centre, stopping at the first strongly red
        // one (red above 150, green and blue below 100).
        for (int x = centre.x() - 100; x < centre.x() + 100 && !red; ++x) {
            const QColor c = picture.pixelColor(x, centre.y() + 70);
            red = c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
        QVERIFY(red);
        QVERIFY(clickChild(dialog, QStringLiteral("cancelButton")));
        QTRY_VERIFY(!openOverlay<editConfigurationNameDialog>());
    }

    // The watcher changes the list while the dialog is open: the accepted name renames nothing,
    // neither the file asked about nor the one that moved to its row.
    void listChangedUnderTheDialog_data()
    {
        QTest::addColumn<int>("askedRow");
        QTest::addColumn<int>("removedRow");
        // With A, B, C listed, asking row 1 and removing row 0 leaves row 1 naming C instead of B;
        // row 2 then lies past the two remaining rows.
        QTest::newRow("its row names another file") << 1 << 0;
        QTest::newRow("its row beyond the end") << 2 << 0;
        QTest::newRow("its own file went") << 1 << 1;
    }

    void listChangedUnderTheDialog()
    {
        QFETCH(int, askedRow);
        QFETCH(int, removedRow);
        QVERIFY(useStick(QStringLiteral("STICK")).isEmpty());
        openManager({"sprayer/A.vrc", "sprayer/B.vrc", "sprayer/C.vrc"});
        QStringList paths;
        // Records are read in list order, so paths.at(askedRow) is the file shown on that row.
        for (const configurationFileInfoStruct& record : manager->configurationRecords())
            paths << record.configurationFilePath;
        QCOMPARE(paths.size(), 3);

        // Cutting root off gives the relative path askToRename expects.
        editConfigurationNameDialog* dialog = askToRename(paths.at(askedRow).mid(root.size()));
        QVERIFY(dialog);
        // The file is removed behind the manager's back; the wait lets the watcher drop its row
        // before the dialog is answered.
        QVERIFY(nativeFileSystem::removeFile(paths.at(removedRow)));
        QTRY_COMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 2);
        logCatcher log;
        answer(dialog, QStringLiteral("north"), false);
        QTRY_VERIFY(!openOverlay<editConfigurationNameDialog>());
        // The new name must not appear anywhere, and every file that was not removed keeps its old
        // name.
        QVERIFY(!exists(root + "sprayer/north.vrc"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(exists(paths.at(i)), i != removedRow);
        for (const configurationFileInfoStruct& record : manager->configurationRecords())
            QVERIFY(paths.contains(record.configurationFilePath));
        // The manager logs that the asked row no longer names the file the dialog was opened for.
        QVERIFY(log.has({"no longer stands for", paths.at(askedRow)}));
    }

    // The configuration folder became a link while the dialog was open: nothing is renamed
    // through it.
    void linkedFolderIsNotRenamedThrough()
    {
        QVERIFY(useStick(QStringLiteral("STICK")).isEmpty());
        openManager({"sprayer/A.vrc"});
        editConfigurationNameDialog* dialog = askToRename("sprayer/A.vrc");
        QVERIFY(dialog);
        // A second stick holding its own sprayer/A.vrc, the target a rename through the link would
        // reach.
        stickFixture elsewhere;
        QVERIFY(elsewhere.addFile(QStringLiteral("sprayer/A.vrc"), "x"));
        // The real folder moves aside and a link of the same name takes its place while the dialog
        // is open.
        QVERIFY(byteNamedFiles::rename(root + "sprayer", root + "sprayer.old"));
        QVERIFY(
            fixture->stick->addLink(QStringLiteral("sprayer"), elsewhere.path(QStringLiteral("sprayer"))));
        answer(dialog, QStringLiteral("north"), false);
        QTRY_VERIFY(!openOverlay<editConfigurationNameDialog>());
        // The file behind the link keeps its name and the moved-aside original is untouched.
        QVERIFY(exists(elsewhere.path(QStringLiteral("sprayer/A.vrc"))));
        QVERIFY(!exists(elsewhere.path(QStringLiteral("sprayer/north.vrc"))));
        QVERIFY(exists(root + "sprayer.old/A.vrc"));
    }

    // The stick went while the dialog was open (its folder moved away): the rename fails and no
    // row takes the new name.
    void stickGone()
    {
        QVERIFY(useStick(QStringLiteral("STICK")).isEmpty());
        openManager({"sprayer/A.vrc"});
        editConfigurationNameDialog* dialog = askToRename("sprayer/A.vrc");
        QVERIFY(dialog);
        // The whole stick root moves under the media folder, so its old paths no longer exist.
        const QString away = fixture->media->path() + "/away";
        QVERIFY(byteNamedFiles::rename(root, away));
        logCatcher log;
        answer(dialog, QStringLiteral("north"), true);
        QTRY_VERIFY(!openOverlay<editConfigurationNameDialog>());
        // The failure is logged with the file's path; the file is found unrenamed in its new
        // place.
        QVERIFY(log.has({"the rename failed", "sprayer/A.vrc"}));
        QVERIFY(exists(away + "/sprayer/A.vrc"));
        QVERIFY(!exists(away + "/sprayer/north.vrc"));
        // The watcher may drop the row of a file gone with its stick; no row takes the new name.
        for (const configurationFileInfoStruct& record : manager->configurationRecords())
            QCOMPARE(record.configurationFilePath, root + "sprayer/A.vrc");
        QVERIFY(!manager->graphicsEffect());
    }
};

// Runs the class's slots as a QtTest executable.
TILLVANE_TEST_MAIN(TestManagerRename)
#include "TestManagerRename.moc"
