/*
 * Checks what the real manager widget does when an update file from a PC folder has the same name
 * as a file in the stick's update folder. Each test puts files on the stick and in a temporary PC
 * folder, then opens the manager and calls addSelectedFiles. It then waits for the
 * fileConflictDialog windows that shownDialogs catches, answers them through their buttons, and
 * waits until the manager has settled. Last it compares stick bytes, update rows, records and
 * watched files. shownDialogs is an event filter on the whole application, made in init and
 * destroyed in cleanup, and it keeps dialogs in the order they first showed. cleanup waits for
 * every file worker thread to end before it drops the PC folder and the fixture.
 */
#include "manager/usbManagerWidget.h"

#include "manager/customTabWidget.h"
#include "manager/dialogs/fileConflictDialog.h"
#include "platform/stickWatcher.h"
#include "widgets/customListView.h"
#include "workers/fileWorkerThread.h"

#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/overlayDialogTesting.h"
#include "support/stickFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/vrcFixture.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPointer>

using managerTesting::sortedRows;

namespace {
// Sets only versionValue; as the expected rows show, 1203 is listed as "V12.03-4" and 1300 as
// "V13.00-4".
vrcFixture::updateFields version(int value)
{
    vrcFixture::updateFields fields;
    fields.versionValue = value;
    return fields;
}

// The conflict dialogs in the order they were shown: the first is the lowest of a stack.
class shownDialogs : public QObject
{
public:
    // Installing on qApp routes the Show events of every object through eventFilter; the
    // destructor removes it so a later test's instance alone sees its own dialogs.
    shownDialogs() { qApp->installEventFilter(this); }
    ~shownDialogs() override { qApp->removeEventFilter(this); }
    QList<fileConflictDialog*> open() const
    {
        // Keeps show order and skips dialogs that were deleted (null QPointer) or hidden, so
        // size() is the number of questions open right now.
        QList<fileConflictDialog*> result;
        for (const QPointer<fileConflictDialog>& dialog : shown)
            if (dialog && dialog->isVisible())
                result << dialog.data();
        return result;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A dialog is added only on its first Show, so showing it again does not move it up the
        // stack; returning false lets the event reach the dialog as usual.
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<fileConflictDialog*>(watched); dialog && !shown.contains(dialog))
                shown << dialog;
        return false;
    }

private:
    // QPointer becomes null when the manager destroys a dialog, so open() never touches a freed
    // one.
    QList<QPointer<fileConflictDialog>> shown;
};
} // namespace

// A Solvik update added under a name the stick's update folder holds, through the real manager:
// the question, and what Yes and Cancel leave on the stick and in the update tab.
class TestManagerConflict : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    QString root;
    stickFixture* stick = nullptr;
    std::unique_ptr<QTemporaryDir> pc;
    usbManagerWidget* manager = nullptr;
    std::unique_ptr<shownDialogs> dialogs;

    QString pcPath(const QString& name) const { return pc->path() + QLatin1Char('/') + name; }
    QString onStick(const QString& name) const { return root + QStringLiteral("sprayer/version/") + name; }

    void openManager()
    {
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
    }

    // Both conditions are needed before the final checks, so that a late copy or rescan cannot
    // change rows or bytes after they were compared.
    bool settled() const { return managerTesting::idle(manager) && !manager->stickWritesPending(); }

    bool answer(fileConflictDialog* dialog, bool yes)
    {
        // The click is made only after the fade succeeds; either failure returns false, which the
        // callers' QVERIFY reports.
        return overlayDialogTesting::waitForFade(dialog) &&
               overlayDialogTesting::clickChild(dialog, yes ? QStringLiteral("yesButton")
                                                            : QStringLiteral("cancelButton"));
    }

    // Sorted rows let the comparisons ignore the order in which the list view holds them.
    QStringList updateRows() const { return sortedRows(manager->listView(usbManagerWidget::UpdateTab)); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<managerStickFixture>();
        // An empty string means the stick with its update folder is ready; otherwise the text says
        // why, and QVERIFY2 prints it.
        const QString unavailable =
            fixture->useStick(QStringLiteral("STICK"), {QStringLiteral("sprayer/version")});
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        root = fixture->root;
        stick = fixture->stick.get();
        pc = std::make_unique<QTemporaryDir>();
        QVERIFY(pc->isValid());
        // A fresh filter per test, so dialogs from an earlier test are never counted.
        dialogs = std::make_unique<shownDialogs>();
    }

    void cleanup()
    {
        // A dialog left open by a failed check is deleted while the manager that showed it still
        // exists.
        for (fileConflictDialog* dialog : dialogs->open())
            delete dialog;
        dialogs.reset();
        manager = nullptr;
        stick = nullptr;
        fixture->manager.reset();
        // Polls until no worker thread is alive, so no copy is still running when the PC folder
        // and stick are removed next.
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
        pc.reset();
        fixture.reset();
    }

    // Both layouts, both answers: Yes puts the new file in the old one's place with its row,
    // Cancel leaves the stick and the tab as they were.
    void answers_data()
    {
        QTest::addColumn<int>("newVersion");
        QTest::addColumn<bool>("yes");
        // 1203 equals the version already on the stick, so the new file counts as the same; 1300
        // differs.
        QTest::newRow("same file, yes") << 1203 << true;
        QTest::newRow("same file, cancel") << 1203 << false;
        QTest::newRow("other version, yes") << 1300 << true;
        QTest::newRow("other version, cancel") << 1300 << false;
    }

    void answers()
    {
        QFETCH(int, newVersion);
        QFETCH(bool, yes);
        QVERIFY(stick->addUpdate("sprayer/version/UPD.vrc", version(1203)));
        QVERIFY(vrcFixture::writeUpdateFile(pcPath("UPD.vrc"), version(newVersion)));
        // Both byte arrays are read before the manager opens, to compare the stick file later
        // against the old or the new content.
        const QByteArray oldBytes = testFolders::readFile(onStick("UPD.vrc"));
        const QByteArray newBytes = testFolders::readFile(pcPath("UPD.vrc"));
        openManager();
        QCOMPARE(updateRows(), QStringList{"Update Cab console|V12.03-4"});

        manager->addSelectedFiles({pcPath("UPD.vrc")});
        QTRY_COMPARE(dialogs->open().size(), 1);
        fileConflictDialog* dialog = dialogs->open().first();
        // While the question is open the manager carries a graphics effect over it.
        QVERIFY(manager->graphicsEffect());
        const bool same = newVersion == 1203;
        // The new file's label exists only when the versions differ; for the same version the
        // scene has no such label.
        QCOMPARE(overlayDialogTesting::sceneLabel(dialog, "newFileLabel") != nullptr, !same);
        QCOMPARE(overlayDialogTesting::sceneLabel(dialog, "originalFileLabel")->text(),
                 QStringLiteral("Update Cab console - V12.03-4"));
        if (!same)
            QCOMPARE(overlayDialogTesting::sceneLabel(dialog, "newFileLabel")->text(),
                     QStringLiteral("Update Cab console - V13.00-4 ?"));

        QVERIFY(answer(dialog, yes));
        QTRY_VERIFY(dialogs->open().isEmpty());
        // The effect goes once the last open question is answered.
        QTRY_VERIFY(!manager->graphicsEffect());
        // Only Yes with a different version changes the row: newVersion 1300 with Yes gives
        // "V13.00-4", while 1203 with Yes replaces the bytes and the row still reads "V12.03-4".
        const QString expectedRow =
            yes && !same ? "Update Cab console|V13.00-4" : "Update Cab console|V12.03-4";
        if (yes)
            QTRY_COMPARE_WITH_TIMEOUT(testFolders::readFile(onStick("UPD.vrc")), newBytes, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(updateRows(), QStringList{expectedRow}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        // Rechecked after settling, so a late rescan has not added or dropped the row.
        QCOMPARE(updateRows(), QStringList{expectedRow});
        QCOMPARE(manager->updateRecords().size(), 1);
        QCOMPARE(manager->updateRecords().first().filePath, onStick("UPD.vrc"));
        QCOMPARE(testFolders::readFile(onStick("UPD.vrc")), yes ? newBytes : oldBytes);
        QCOMPARE(testFolders::readFile(pcPath("UPD.vrc")), newBytes);
        // Hidden files are listed too, so no temporary or leftover copy may remain beside UPD.vrc.
        QCOMPARE(QDir(root + "sprayer/version").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"UPD.vrc"});
        // The replaced file is still watched under the same path.
        QVERIFY(manager->watcher()->files().contains(onStick("UPD.vrc")));
    }

    // Two updates for the same device: the row that goes is the replaced file's, not the last
    // row of that device.
    void rowFoundByPath()
    {
        // Two updates for the same device, V12.03-4 in A and V12.04-4 in B; only A is replaced.
        QVERIFY(stick->addUpdate("sprayer/version/A.vrc", version(1203)));
        QVERIFY(stick->addUpdate("sprayer/version/B.vrc", version(1204)));
        QVERIFY(vrcFixture::writeUpdateFile(pcPath("A.vrc"), version(1300)));
        const QByteArray bBytes = testFolders::readFile(onStick("B.vrc"));
        openManager();
        QCOMPARE(updateRows(), (QStringList{"Update Cab console|V12.03-4", "Update Cab console|V12.04-4"}));

        manager->addSelectedFiles({pcPath("A.vrc")});
        QTRY_COMPARE(dialogs->open().size(), 1);
        QVERIFY(answer(dialogs->open().first(), true));
        // A's row becomes V13.00-4 and sorts last, while B's V12.04-4 row stays.
        QTRY_COMPARE_WITH_TIMEOUT(
            updateRows(), (QStringList{"Update Cab console|V12.04-4", "Update Cab console|V13.00-4"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(manager->updateRecords().size(), 2);
        // B's bytes are unchanged, so the replacement touched only the file with the matching
        // name.
        QCOMPARE(testFolders::readFile(onStick("B.vrc")), bBytes);
        QCOMPARE(testFolders::readFile(onStick("A.vrc")), testFolders::readFile(pcPath("A.vrc")));
    }

    // Two conflicts of one drop stack: answering the upper dialog keeps the blur, each answer
    // acts on its own pair.
    void stacked()
    {
        QVERIFY(stick->addUpdate("sprayer/version/A.vrc", version(1203)));
        QVERIFY(stick->addUpdate("sprayer/version/B.vrc", version(1204)));
        QVERIFY(vrcFixture::writeUpdateFile(pcPath("A.vrc"), version(1300)));
        QVERIFY(vrcFixture::writeUpdateFile(pcPath("B.vrc"), version(1301)));
        const QByteArray bBytes = testFolders::readFile(onStick("B.vrc"));
        openManager();

        // One call with both files raises two questions at the same time.
        manager->addSelectedFiles({pcPath("A.vrc"), pcPath("B.vrc")});
        QTRY_COMPARE(dialogs->open().size(), 2);
        fileConflictDialog* lower = dialogs->open().at(0);
        fileConflictDialog* upper = dialogs->open().at(1);
        // The test does not fix which dialog ends up on top, so it finds out which file the upper
        // one asks about from A's old version, V12.03-4.
        const bool upperIsA =
            overlayDialogTesting::sceneLabel(upper, "originalFileLabel")->text().endsWith("V12.03-4");

        // The upper one: Yes for A, Cancel for B.
        QVERIFY(answer(upper, upperIsA));
        QTRY_COMPARE(dialogs->open().size(), 1);
        // With the lower question still open, the effect stays on the manager.
        QVERIFY(manager->graphicsEffect());
        QVERIFY(answer(lower, !upperIsA));
        QTRY_VERIFY(dialogs->open().isEmpty());
        QTRY_VERIFY(!manager->graphicsEffect());

        QTRY_COMPARE_WITH_TIMEOUT(
            updateRows(), (QStringList{"Update Cab console|V12.04-4", "Update Cab console|V13.00-4"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        // A now holds the PC copy and B keeps its old bytes, so each answer acted only on its own
        // pair.
        QCOMPARE(testFolders::readFile(onStick("A.vrc")), testFolders::readFile(pcPath("A.vrc")));
        QCOMPARE(testFolders::readFile(onStick("B.vrc")), bBytes);
    }

    // What the question was asked about changed before Yes: nothing is removed or copied.
    void changedWhileOpen_data()
    {
        // Each row changes one side of the pair after the question opened and before Yes.
        QTest::addColumn<QString>("change");
        QTest::newRow("new file gone") << "gone";
        QTest::newRow("new file rewritten") << "rewritten";
        QTest::newRow("stick file rewritten") << "stick";
    }

    void changedWhileOpen()
    {
        QFETCH(QString, change);
        QVERIFY(stick->addUpdate("sprayer/version/UPD.vrc", version(1203)));
        QVERIFY(vrcFixture::writeUpdateFile(pcPath("UPD.vrc"), version(1300)));
        openManager();
        manager->addSelectedFiles({pcPath("UPD.vrc")});
        QTRY_COMPARE(dialogs->open().size(), 1);
        // The change is made while the dialog is open, after the manager compared the two files.
        if (change == QLatin1String("gone"))
            QVERIFY(QFile::remove(pcPath("UPD.vrc")));
        else if (change == QLatin1String("rewritten"))
            QVERIFY(vrcFixture::writeUpdateFile(pcPath("UPD.vrc"), version(1400)));
        else
            QVERIFY(vrcFixture::writeUpdateFile(onStick("UPD.vrc"), version(1500)));
        // Read after the change, so the check below expects Yes to leave the stick as it was at
        // answer time.
        const QByteArray stickBytes = testFolders::readFile(onStick("UPD.vrc"));
        QVERIFY(answer(dialogs->open().first(), true));
        QTRY_VERIFY(dialogs->open().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(testFolders::readFile(onStick("UPD.vrc")), stickBytes);
        // No temporary or second copy is left in the update folder.
        QCOMPARE(QDir(root + "sprayer/version").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"UPD.vrc"});
        // A file rewritten on the stick loses its row through the watcher's notice.
        QCOMPARE(manager->updateRecords().size(), change == QLatin1String("stick") ? 0 : 1);
    }
};

TILLVANE_TEST_MAIN(TestManagerConflict)
#include "TestManagerConflict.moc"
