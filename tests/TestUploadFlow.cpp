#include "manager/upload/uploadFlow.h"

#include "widgets/customListView.h"

#include "support/logCatcher.h"
#include "support/objectStickFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"

namespace {
const QString sentName = QStringLiteral("filesCollection_123_28042021_0930.qmf");
const QString otherName = QStringLiteral("filesCollection_456_01032022_1015.qmf");

// What the flow asks of its window, written down in order; no dialog is shown.
class windowStandIn : public uploadFlow::host
{
public:
    QStringList calls;
    qmfFileInfoStruct dialogRecord;
    int dialogRow = -1;

    ftpFileTransfertDialog* openUploadDialog(const qmfFileInfoStruct& record, int row) override
    {
        calls << QStringLiteral("dialog");
        dialogRecord = record;
        dialogRow = row;
        return nullptr;
    }
    void watchStickFile(const QString& path) override { calls << QStringLiteral("watch ") + path; }
    void unwatchStickFile(const QString& path) override { calls << QStringLiteral("unwatch ") + path; }
    void renamingOnStick() override { calls << QStringLiteral("renaming"); }
};
} // namespace

// The upload's steps without the manager: a real tab and table, a real folder as the stick and a
// stand-in for the window. What is sent is marked on the stick and in its row, and only that.
class TestUploadFlow : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    QString root;
    fileTab<qmfFileInfoStruct>* tab = nullptr;
    windowStandIn window;

    QString transfered(const QString& name) const { return root + QStringLiteral("TRANSFERED_") + name; }

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        root = stick->root();
        tab = &stick->tabs.qmfTab;
        QVERIFY(stick->addJobCollection(otherName, "other jobs"));
        QVERIFY(stick->addJobCollection(sentName, "jobs"));
        window = windowStandIn();
    }

    void cleanup() { stick.reset(); }

    // The dialog opens only over a selected row, with that row's record.
    void opensForTheSelectedRow()
    {
        uploadFlow flow(*tab, stick->layout.stickFiles, window);
        flow.openTransfertWindow();
        QCOMPARE(window.calls, QStringList());
        QVERIFY(flow.pathBeingSent().isEmpty());

        tab->toggleSelection(1);
        flow.openTransfertWindow();
        QCOMPARE(window.calls, QStringList{QStringLiteral("dialog")});
        QCOMPARE(window.dialogRow, 1);
        QCOMPARE(window.dialogRecord.filePath, root + sentName);
        QCOMPARE(flow.pathBeingSent(), root + sentName);
    }

    // The success names a row, which may no longer be the one sent: the sent file's row is found by
    // its path, renamed on the stick and shown as sent; the other row stays as it was.
    void successMarksTheSentRow_data()
    {
        QTest::addColumn<bool>("otherRowRemoved");
        QTest::addColumn<int>("reportedRow");
        QTest::newRow("row in place") << false << 1;
        QTest::newRow("row moved up") << true << 1;
        QTest::newRow("row names the other file") << false << 0;
        QTest::newRow("row out of range") << false << 7;
    }
    void successMarksTheSentRow()
    {
        QFETCH(bool, otherRowRemoved);
        QFETCH(int, reportedRow);
        uploadFlow flow(*tab, stick->layout.stickFiles, window);
        tab->toggleSelection(1);
        flow.openTransfertWindow();
        if (otherRowRemoved)
            tab->removeAt(0);
        window.calls.clear();

        flow.transfertSucceeded(reportedRow);
        const int row = tab->indexOfPath(transfered(sentName));
        QCOMPARE(row, otherRowRemoved ? 0 : 1);
        QCOMPARE(tab->records().at(row).exportState, QStringLiteral("Yes"));
        QCOMPARE(tab->table()->getAllLineTexts().value(row).value(2), QStringLiteral("Yes"));
        QCOMPARE(testFolders::readFile(transfered(sentName)), QByteArray("jobs"));
        QVERIFY(!QFile::exists(root + sentName));
        QCOMPARE(window.calls, (QStringList{QStringLiteral("unwatch ") + root + sentName, "renaming",
                                            QStringLiteral("watch ") + transfered(sentName)}));
        if (!otherRowRemoved) {
            QCOMPARE(tab->records().at(0).filePath, root + otherName);
            QCOMPARE(tab->records().at(0).exportState, QStringLiteral("No"));
        }
        QVERIFY(QFile::exists(root + otherName));

        // A second success for the same collection renames nothing more.
        window.calls.clear();
        flow.transfertSucceeded(row);
        QCOMPARE(window.calls, QStringList());
        QVERIFY(QFile::exists(transfered(sentName)));
    }

    // Nothing is renamed for a row that went, and a rename that fails leaves row and record as
    // they were, the file watched again.
    void successWithoutRenameLeavesTheRows_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("logged");
        QTest::newRow("row gone") << "row gone" << QStringList() << "is no longer listed";
        QTest::newRow("file gone") << "file gone" << QStringList{"unwatch " + sentName, "watch " + sentName}
                                   << "Cannot rename";
        // The rename never replaces a file that already has the new name.
        QTest::newRow("name taken") << "name taken" << QStringList{"unwatch " + sentName, "watch " + sentName}
                                    << "Cannot rename";
    }
    void successWithoutRenameLeavesTheRows()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, calls);
        QFETCH(QString, logged);
        uploadFlow flow(*tab, stick->layout.stickFiles, window);
        tab->toggleSelection(1);
        flow.openTransfertWindow();
        window.calls.clear();
        if (fault == QLatin1String("row gone"))
            tab->removeAt(1);
        else if (fault == QLatin1String("file gone"))
            QVERIFY(QFile::remove(root + sentName));
        else
            QVERIFY(testFolders::writeFile(transfered(sentName), "earlier"));
        const QList<qmfFileInfoStruct> before = tab->records();
        const logCatcher log;

        flow.transfertSucceeded(1);
        for (QString& call : calls)
            call.replace(sentName, root + sentName);
        QCOMPARE(window.calls, calls);
        QVERIFY2(log.has({logged}), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(tab->count(), before.size());
        for (int i = 0; i < tab->count(); ++i) {
            QCOMPARE(tab->records().at(i).filePath, before.at(i).filePath);
            QCOMPARE(tab->records().at(i).exportState, QStringLiteral("No"));
        }
        if (fault == QLatin1String("name taken")) {
            QCOMPARE(testFolders::readFile(transfered(sentName)), QByteArray("earlier"));
            QCOMPARE(testFolders::readFile(root + sentName), QByteArray("jobs"));
        } else {
            QVERIFY(!QFile::exists(transfered(sentName)));
        }
    }
};

TILLVANE_TEST_MAIN(TestUploadFlow)
#include "TestUploadFlow.moc"
