#include "manager/flows/updateConflictFlow.h"

#include "app/startUp.h"
#include "manager/dialogs/fileConflictDialog.h"
#include "workers/fileHelpers.h"
#include "workers/handleVrcFile_Thread.h"

#include "support/logCatcher.h"
#include "support/objectStickFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/vrcFixture.h"

#include <QTemporaryDir>

#include <memory>

namespace {
vrcFixture::updateFields version(int value)
{
    vrcFixture::updateFields fields;
    fields.versionValue = value;
    return fields;
}

// The window's part, written down in order; the question is kept, shown nowhere.
class windowStandIn : public updateConflictFlow::host
{
public:
    QStringList calls;
    objectStickFixture::keptDialogs<fileConflictDialog> questions;

    QRect managerGeometry() const override { return objectStickFixture::managerGeometry(); }
    bool overlayShown() const override { return false; }
    void showConflictQuestion(fileConflictDialog* dialog) override { questions << dialog; }
    void unwatchStickFile(const QString& path) override { calls << QStringLiteral("unwatch ") + path; }
    void refreshCaption(int tab) override { calls << QStringLiteral("caption %1").arg(tab); }
    void refreshActionButtons() override { calls << QStringLiteral("buttons"); }
    void countStickWriter(QObject* worker) override
    {
        calls << QStringLiteral("writer");
        QVERIFY(qobject_cast<handleVrcFile_Thread*>(worker));
    }
    void updateAdded(const updateFileInfoStruct&, bool) override {}
};
} // namespace

// The update conflict without the manager: the stick's update and a newer one on the PC as real
// files, the real Solvik worker for the copy and a stand-in for the window.
class TestUpdateConflictFlow : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    std::unique_ptr<QTemporaryDir> pc;
    std::unique_ptr<windowStandIn> window;
    std::unique_ptr<updateConflictFlow> conflict;
    updateFileInfoStruct onStick;
    updateFileInfoStruct fromPc;

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        stick->setListedFolders();
        pc = std::make_unique<QTemporaryDir>();
        QVERIFY(pc->isValid());
        window = std::make_unique<windowStandIn>();
        conflict = std::make_unique<updateConflictFlow>(stick->tabs, stick->layout, *window);

        QVERIFY(stick->addUpdate(QStringLiteral("sprayer/version/UPD.vrc"), version(1203)));
        onStick = updateFileInfoStruct();
        onStick.filePath = stick->path(QStringLiteral("sprayer/version/UPD.vrc"));
        onStick.fileHash = getFileHash(onStick.filePath, false);
        onStick.fullVersionName = QStringLiteral("V12.03-4");
        stick->tabs.updateTab.append(onStick, {QStringLiteral("Update"), onStick.fullVersionName}, false);

        fromPc = updateFileInfoStruct();
        fromPc.filePath = pc->filePath(QStringLiteral("UPD.vrc"));
        QVERIFY(vrcFixture::writeUpdateFile(fromPc.filePath, version(1300)));
        fromPc.fileHash = getFileHash(fromPc.filePath);
    }
    void cleanup()
    {
        waitForWorkers(5000);
        QCOMPARE(handleVrcFile_Thread::liveCount(), 0);
        conflict.reset();
        window.reset();
        pc.reset();
        stick.reset();
    }

    // Yes: the stick's row and file go, then the PC's file is copied in its place by a counted
    // worker (its row comes with the watcher's notice).
    void yesReplacesTheStickFile()
    {
        conflict->handleFileConflict({onStick, fromPc});
        QCOMPARE(window->calls,
                 QStringList({QStringLiteral("unwatch ") + onStick.filePath, QStringLiteral("caption 1"),
                              QStringLiteral("buttons"), QStringLiteral("writer")}));
        QCOMPARE(stick->tabs.updateTab.count(), 0);
        QTRY_COMPARE(testFolders::readFile(onStick.filePath), testFolders::readFile(fromPc.filePath));
    }

    // Either file changed while the question was open, or the PC's cannot be read: nothing is
    // replaced, and the row stays.
    void changedFilesReplaceNothing_data()
    {
        QTest::addColumn<bool>("stickChanged");
        QTest::addColumn<bool>("pcChanged");
        QTest::addColumn<bool>("pcGone");
        QTest::newRow("stick file changed") << true << false << false;
        QTest::newRow("PC file changed") << false << true << false;
        QTest::newRow("PC file gone") << false << false << true;
    }
    void changedFilesReplaceNothing()
    {
        QFETCH(bool, stickChanged);
        QFETCH(bool, pcChanged);
        QFETCH(bool, pcGone);
        const QByteArray stickBytes = testFolders::readFile(onStick.filePath);
        if (stickChanged)
            QVERIFY(vrcFixture::writeUpdateFile(onStick.filePath, version(1204)));
        if (pcChanged)
            QVERIFY(vrcFixture::writeUpdateFile(fromPc.filePath, version(1301)));
        if (pcGone) {
            QVERIFY(QFile::remove(fromPc.filePath));
            fromPc.fileHash = getFileHash(fromPc.filePath);
            QCOMPARE(fromPc.fileHash, QStringLiteral("none"));
        }
        logCatcher log;
        conflict->handleFileConflict({onStick, fromPc});
        QVERIFY(log.has({QStringLiteral("nothing replaced")}));
        QVERIFY(window->calls.isEmpty());
        QCOMPARE(stick->tabs.updateTab.count(), 1);
        if (!stickChanged)
            QCOMPARE(testFolders::readFile(onStick.filePath), stickBytes);
    }

    // A stick file that has no row any more is not removed, and nothing is copied.
    void unlistedStickFileStays()
    {
        stick->tabs.updateTab.removeAt(0);
        logCatcher log;
        conflict->handleFileConflict({onStick, fromPc});
        QVERIFY(log.has({QStringLiteral("file not found in listView(UpdateTab)")}));
        QVERIFY(log.has({QStringLiteral("cannot be removed"), onStick.filePath}));
        QVERIFY(window->calls.isEmpty());
        QVERIFY(QFileInfo::exists(onStick.filePath));
    }

    // The question is asked for a pair only; its Yes reaches the replacement.
    void questionForAPairOnly()
    {
        conflict->displayFileConflictWindow({onStick});
        conflict->displayFileConflictWindow({onStick, fromPc, fromPc});
        conflict->handleFileConflict({onStick});
        QVERIFY(window->questions.isEmpty());
        QVERIFY(window->calls.isEmpty());

        conflict->displayFileConflictWindow({onStick, fromPc});
        QCOMPARE(window->questions.size(), 1);
        QVERIFY(window->questions.at(0));
        Q_EMIT window->questions.at(0)->deleteOriginalFile({onStick, fromPc});
        QCOMPARE(stick->tabs.updateTab.count(), 0);
        QTRY_COMPARE(testFolders::readFile(onStick.filePath), testFolders::readFile(fromPc.filePath));
    }
};

TILLVANE_TEST_MAIN(TestUpdateConflictFlow)
#include "TestUpdateConflictFlow.moc"
