#include "manager/usbManagerWidget.h"

#include "manager/customTabWidget.h"
#include "manager/upload/ftpFileTransfertDialog.h"
#include "manager/upload/ftpUploadRules.h"
#include "widgets/customListView.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsCircleButton.h"
#include "workers/fileWorkerThread.h"

#include "support/byteNamedFiles.h"
#include "support/ftpDialogTesting.h"
#include "support/ftpTestServer.h"
#include "support/logCatcher.h"
#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/overlayDialogTesting.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QSignalSpy>

using managerTesting::sortedRows;
using testFolders::readFile;
using testFolders::writeFile;

namespace {
const QString sentName = QStringLiteral("filesCollection_123_28042021_0930.qmf");
const QString otherName = QStringLiteral("filesCollection_456_01032022_1015.qmf");
const QString thirdName = QStringLiteral("filesCollection_789_02032022_1100.qmf");

ftpFileTransfertDialog* openDialog()
{
    for (QWidget* window : QApplication::allWidgets()) {
        if (auto* dialog = qobject_cast<ftpFileTransfertDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QByteArray sha1Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}
} // namespace

// The upload of a job collection through the real manager and the real dialog, to a real FTP
// server on loopback: the rows, the rename on the stick and what the server receives.
class TestManagerUpload : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ftpTestServer> server;
    std::unique_ptr<ftpDialogTesting::ftpEnvironment> environment;
    std::unique_ptr<managerStickFixture> fixture;
    QString root;
    usbManagerWidget* manager = nullptr;

    void openManager(int expectedRows)
    {
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
        QCOMPARE(manager->qmfRecords().size(), expectedRows);
        manager->tabs()->setCurrentIndex(usbManagerWidget::QmfTab);
        QVERIFY(QTest::qWaitForWindowExposed(manager));
    }

    int rowOf(const QString& name) const
    {
        const QList<qmfFileInfoStruct>& records = manager->qmfRecords();
        for (int i = 0; i < records.size(); ++i)
            if (records.at(i).filePath == root + name)
                return i;
        return -1;
    }

    // Selects the row and releases the send button, as the user does; returns the dialog.
    ftpFileTransfertDialog* sendRow(int row)
    {
        Q_EMIT manager->listView(usbManagerWidget::QmfTab)->selectionChange(row);
        doubleCircleButtonsContainer* pair = manager->renameSendButtons();
        graphicsCircleButton* send = pair->getButton2();
        if (!QTest::qWaitFor([send] { return send->pos().y() == 40.0; }))
            return nullptr;
        customQGraphicsView* view = pair->getView();
        const QPoint centre = view->mapFromScene(send->mapToScene(send->boundingRect().center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        return openDialog();
    }

    QString exportCell(int row) const
    {
        return manager->listView(usbManagerWidget::QmfTab)->getAllLineTexts().value(row).value(2);
    }

    QStringList qmfOnStick() const { return byteNamedFiles::entries(root).filter(QStringLiteral(".qmf")); }

    void finish(ftpFileTransfertDialog* dialog)
    {
        QVERIFY(overlayDialogTesting::clickChild(dialog, QStringLiteral("dialogButton")));
        QTRY_VERIFY(!openDialog());
        QVERIFY(!manager->graphicsEffect());
    }

private Q_SLOTS:
    void initTestCase()
    {
        server = std::make_unique<ftpTestServer>();
        if (!server->start())
            TILLVANE_SKIP(testSkips::missing(server->errorString()));
        environment = std::make_unique<ftpDialogTesting::ftpEnvironment>(*server);
    }

    void cleanupTestCase()
    {
        environment.reset();
        server.reset();
    }

    void init()
    {
        fixture = std::make_unique<managerStickFixture>();
        const QString unavailable = fixture->useStick(QStringLiteral("STICK"), {});
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        root = fixture->root;
        QVERIFY(writeFile(root + sentName, testFolders::patterned(300 * 1024)));
        QVERIFY(writeFile(root + otherName, "other jobs"));
    }

    void cleanup()
    {
        while (ftpFileTransfertDialog* dialog = openDialog())
            dialog->close();
        manager = nullptr;
        fixture->manager.reset();
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
        fixture.reset();
        QDir(server->root()).removeRecursively();
        QDir().mkpath(server->root());
    }

    // Both files reach the server; the collection is renamed on the stick, its row shows it sent
    // and the watcher does not take the renamed file for a new one.
    void sendsAndMarksAsSent()
    {
        openManager(2);
        const QByteArray content = readFile(root + sentName);
        const int row = rowOf(sentName);
        QCOMPARE(exportCell(row), QStringLiteral("No"));

        ftpFileTransfertDialog* dialog = sendRow(row);
        QVERIFY(dialog);
        QVERIFY(manager->graphicsEffect());
        QSignalSpy success(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess);
        QVERIFY(success.wait(30000));
        QCOMPARE(success.first().first().toInt(), row);

        QCOMPARE(readFile(server->root() + QLatin1Char('/') + sentName), content);
        QCOMPARE(readFile(server->root() + QLatin1Char('/') + ftpUploadRules::hashFileName(sentName)),
                 sha1Hex(content));
        QCOMPARE(qmfOnStick(), QStringList({QStringLiteral("TRANSFERED_") + sentName, otherName}));
        const qmfFileInfoStruct& record = manager->qmfRecords().at(row);
        QCOMPARE(record.filePath, root + QStringLiteral("TRANSFERED_") + sentName);
        QCOMPARE(record.fileName, sentName);
        QCOMPARE(record.exportState, QStringLiteral("Yes"));
        QCOMPARE(exportCell(row), QStringLiteral("Yes"));
        QCOMPARE(exportCell(rowOf(otherName)), QStringLiteral("No"));
        QCOMPARE(readFile(root + QStringLiteral("TRANSFERED_") + sentName), content);

        finish(dialog);
        // The rename's folder notice, and any check after it, add no row; the renamed file is
        // watched: taken off the stick, its row goes.
        QTRY_VERIFY(managerTesting::idle(manager));
        QCOMPARE(manager->qmfRecords().size(), 2);
        QCOMPARE(manager->listView(usbManagerWidget::QmfTab)->getAllLineTexts().size(), 2);
        QVERIFY(QFile::remove(root + QStringLiteral("TRANSFERED_") + sentName));
        QTRY_COMPARE(manager->qmfRecords().size(), 1);
        QCOMPARE(manager->qmfRecords().first().filePath, root + otherName);
    }

    // A server that stops reading right after its 150: about 30 s after the last byte moved the
    // dialog shows the send error; no success is reported, so nothing is renamed on the stick.
    void stalledUploadEndsWithTheSendError()
    {
        ftpTestServer stalling(ftpTestServer::behaviour::stallData, 0);
        QVERIFY2(stalling.start(), qPrintable(stalling.errorString()));
        const ftpDialogTesting::ftpEnvironment stallingEnvironment(stalling);
        openManager(2);
        const int row = rowOf(sentName);
        ftpFileTransfertDialog* dialog = sendRow(row);
        QVERIFY(dialog);
        QSignalSpy success(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess);
        QVERIFY(stalling.waitForEvent(QStringLiteral("STALLED")));
        QElapsedTimer sinceStall;
        sinceStall.start();
        QCOMPARE(ftpDialogTesting::statusText(dialog),
                 QStringLiteral("Transfer in progress. Please wait..."));

        QTRY_COMPARE_WITH_TIMEOUT(ftpDialogTesting::statusText(dialog),
                                  QStringLiteral("Error while sending file ..."), 45000);
        const qint64 elapsed = sinceStall.elapsed();
        QVERIFY2(elapsed >= 29000 && elapsed <= 40000, qPrintable(QString::number(elapsed)));
        QCOMPARE(success.count(), 0);
        QCOMPARE(qmfOnStick(), QStringList({sentName, otherName}));
        QCOMPARE(manager->qmfRecords().at(row).filePath, root + sentName);
        QCOMPARE(exportCell(row), QStringLiteral("No"));
        QCOMPARE(stalling.countEvents(QStringLiteral("RECEIVED")), 0);
        QCOMPARE(stalling.countEvents(QStringLiteral("CMD STOR")), 1); // no companion
        finish(dialog);
    }

    // A collection already sent goes up again under its own name; nothing changes on the stick.
    void sentAgain()
    {
        const QString sent = QStringLiteral("TRANSFERED_") + otherName;
        QVERIFY(QFile::rename(root + otherName, root + sent));
        openManager(2);
        const int row = rowOf(sent);
        QCOMPARE(exportCell(row), QStringLiteral("Yes"));
        const QStringList rowsBefore = sortedRows(manager->listView(usbManagerWidget::QmfTab));

        ftpFileTransfertDialog* dialog = sendRow(row);
        QVERIFY(dialog);
        QSignalSpy success(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess);
        QVERIFY(success.wait(30000));
        QCOMPARE(readFile(server->root() + QLatin1Char('/') + sent), QByteArray("other jobs"));
        QCOMPARE(qmfOnStick(), QStringList({sent, sentName}));
        QCOMPARE(manager->qmfRecords().at(row).filePath, root + sent);
        QCOMPARE(sortedRows(manager->listView(usbManagerWidget::QmfTab)), rowsBefore);
        finish(dialog);
    }

    // Gone from the stick before the upload: nothing is sent, the dialog keeps its first text,
    // nothing is renamed, and Cancel leaves.
    void removedBeforeUpload()
    {
        openManager(2);
        const logCatcher log;
        const int row = rowOf(sentName);
        ftpFileTransfertDialog* dialog = sendRow(row);
        QVERIFY(dialog);
        QVERIFY(QFile::remove(root + sentName));
        QSignalSpy success(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess);
        QTRY_VERIFY_WITH_TIMEOUT(log.has({root + sentName, QStringLiteral("does not exists")}), 30000);
        QCOMPARE(ftpDialogTesting::statusText(dialog), QStringLiteral("Connecting to Tillvane server"));
        QCOMPARE(success.count(), 0);
        QCOMPARE(qmfOnStick(), QStringList{otherName});
        QVERIFY(!QFile::exists(server->root() + QLatin1Char('/') + sentName));
        QTRY_COMPARE(manager->qmfRecords().size(), 1); // the watcher drops its row meanwhile
        finish(dialog);
    }

    // Rows change under the open dialog (the watcher drops the first row): the success finds the
    // sent collection by its path, whether its old index now names another row or lies beyond the
    // end; no other row or file is touched.
    void rowsChangedUnderTheDialog_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("the index names another row") << 1;
        QTest::newRow("the index lies beyond the end") << 2;
    }
    void rowsChangedUnderTheDialog()
    {
        QFETCH(int, row);
        QVERIFY(writeFile(root + thirdName, "third jobs"));
        openManager(3);
        // The listing's order is the file system's: names are taken from the rows.
        auto nameAt = [this](int index) {
            return QFileInfo(manager->qmfRecords().at(index).filePath).fileName();
        };
        const QString gone = nameAt(0);
        const QString sent = nameAt(row);
        const QString untouched = nameAt(row == 1 ? 2 : 1);

        ftpFileTransfertDialog* dialog = sendRow(row);
        QVERIFY(dialog);
        // The connection waits for the end of the fade: held there while the rows change.
        auto* fade = dialog->findChild<QPropertyAnimation*>();
        QVERIFY(fade);
        fade->pause();
        QVERIFY(QFile::remove(root + gone));
        QTRY_COMPARE(manager->qmfRecords().size(), 2);
        QVERIFY(row >= manager->qmfRecords().size() || nameAt(row) != sent);

        QSignalSpy success(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess);
        fade->resume();
        QVERIFY(success.wait(30000));
        QCOMPARE(success.first().first().toInt(), row);
        QCOMPARE(readFile(server->root() + QLatin1Char('/') + sent),
                 readFile(root + QStringLiteral("TRANSFERED_") + sent));

        QStringList expected{untouched, QStringLiteral("TRANSFERED_") + sent};
        expected.sort();
        QCOMPARE(qmfOnStick(), expected);
        QCOMPARE(exportCell(rowOf(untouched)), QStringLiteral("No"));
        QCOMPARE(manager->qmfRecords().at(rowOf(untouched)).exportState, QStringLiteral("No"));
        const int sentRow = rowOf(QStringLiteral("TRANSFERED_") + sent);
        QVERIFY(sentRow >= 0);
        QCOMPARE(exportCell(sentRow), QStringLiteral("Yes"));
        finish(dialog);
    }
};

TILLVANE_TEST_MAIN(TestManagerUpload)
#include "TestManagerUpload.moc"
