#include "manager/upload/uploadFlow.h"

#include "manager/upload/ftpFileTransfertDialog.h"

#include "support/fakePlatform.h"
#include "support/ftpDialogTesting.h"
#include "support/objectStickFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/testMain.h"

#include <QCryptographicHash>

using ftpCommand = ftpProtocol::Command;

// Lets QList<ftpCommand> be a data column for addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<ftpCommand>)

namespace {
const QString sentName = QStringLiteral("filesCollection_123_28042021_0930.qmf");
// The companion put after the collection: same stem as sentName, carrying the collection's SHA-1
// in hex.
const QString hashName = QStringLiteral("filesCollection_123_28042021_0930.hash");

// The window as the manager is to the flow: it shows the real upload dialog, whose connection
// comes from the set it was given.
class uploadWindow : public uploadFlow::host
{
public:
    explicit uploadWindow(const platformServices& set) : services(set) {}

    platformServices services;
    // A QPointer turns null once the dialog is deleted, which is how closingMidUploadEndsIt sees
    // it go.
    QPointer<ftpFileTransfertDialog> dialog;

    // The row given here comes back in ftpTransfertSuccess; with row 0 selected in init it is 0.
    ftpFileTransfertDialog* openUploadDialog(const qmfFileInfoStruct& record, int row) override
    {
        dialog = new ftpFileTransfertDialog(record, row, overlayDialogTesting::managerGeometry(), services);
        overlayDialogTesting::showOver(dialog);
        return dialog;
    }
    // Watching and renaming notices are not under test here, so they do nothing.
    void watchStickFile(const QString&) override {}
    void unwatchStickFile(const QString&) override {}
    void renamingOnStick() override {}
};
} // namespace

// Sending a job collection through the dialog over an FTP connection that answers as scripted:
// the commands in their order, what each failure shows, and the rename on the stick after
// success only. No FTP server is needed.
class TestUploadFlowLogic : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<objectStickFixture> stick;
    QString root;
    fileTab<qmfFileInfoStruct>* tab = nullptr;

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        root = stick->root();
        tab = &stick->tabs.qmfTab;
        // These bytes are what the collection's put and the companion's hash are compared against.
        QVERIFY(stick->addJobCollection(sentName, "the jobs"));
        tab->toggleSelection(0);
    }

    void cleanup() { stick.reset(); }

    // Each command that may fail, and the command that fails: what was asked of the connection,
    // what the dialog shows, and whether the collection is marked as sent.
    void sendsThroughTheConnection_data()
    {
        QTest::addColumn<int>("failingAt");
        QTest::addColumn<QList<ftpCommand>>("commands");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("sent");
        // Each failing row expects the commands up to and including the failing one, so a failure
        // stops the rest: failingAt 1 gives mid(0, 2), that is ConnectToHost and Login; failing at
        // 3 still gives the whole list.
        const QList<ftpCommand> all{ftpProtocol::ConnectToHost, ftpProtocol::Login, ftpProtocol::Put,
                                    ftpProtocol::Put};
        QTest::newRow("success") << -1 << all << "Successful transfer!" << true;
        QTest::newRow("connect fails")
            << 0 << all.mid(0, 1) << "Unable to connect to Tillvane server" << false;
        QTest::newRow("login fails") << 1 << all.mid(0, 2)
                                     << "Unable to connect to TillvaneUsbManager account" << false;
        QTest::newRow("collection's put fails")
            << 2 << all.mid(0, 3) << "Error while sending file ..." << false;
        QTest::newRow("companion's put fails") << 3 << all << "Error while sending file ..." << false;
    }
    void sendsThroughTheConnection()
    {
        QFETCH(int, failingAt);
        QFETCH(QList<ftpCommand>, commands);
        QFETCH(QString, status);
        QFETCH(bool, sent);
        fakePlatform platform;
        // failingAt holds indexes into the command sequence; -1 matches none, so every command
        // succeeds.
        platform.ftp.failingAt = {failingAt};
        const ftpDialogTesting::ftpEnvironment environment(
            QStringLiteral("127.0.0.1"), 2121, QStringLiteral("sprayer"), QStringLiteral("secret"));
        uploadWindow window(platform.services());
        uploadFlow flow(*tab, stick->layout.stickFiles, window);

        flow.openTransfertWindow();
        QVERIFY(window.dialog);
        // ownedDialog takes the dialog so it is disposed of when the case ends.
        overlayDialogTesting::ownedDialog<ftpFileTransfertDialog> dialog(window.dialog);
        QSignalSpy success(window.dialog.data(), &ftpFileTransfertDialog::ftpTransfertSuccess);
        // The dialog works through the event loop, so the status and commands are waited for, not
        // read at once.
        QTRY_COMPARE(ftpDialogTesting::statusText(window.dialog), status);
        QTRY_COMPARE(platform.ftp.kinds(), commands);
        // One connection is made per upload, whichever command fails.
        QCOMPARE(platform.ftp.made.size(), 1);

        const QList<fakeFtp::command>& asked = platform.ftp.commands;
        QCOMPARE(asked[0].host, QStringLiteral("127.0.0.1"));
        QCOMPARE(asked[0].port, quint16(2121));
        if (asked.size() > 1) {
            QCOMPARE(asked[1].user, QStringLiteral("sprayer"));
            QCOMPARE(asked[1].password, QStringLiteral("secret"));
        }
        // A failed put's bytes are not checked, only that it was asked for.
        if (asked.size() > 2 && !asked[2].failed) {
            QCOMPARE(asked[2].remoteName, sentName);
            QCOMPARE(asked[2].bytes, QByteArray("the jobs"));
        }
        if (asked.size() > 3) {
            QCOMPARE(asked[3].remoteName, hashName);
            if (!asked[3].failed)
                QCOMPARE(asked[3].bytes,
                         QCryptographicHash::hash("the jobs", QCryptographicHash::Sha1).toHex());
        }

        QCOMPARE(success.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(success.first().first().toInt(), 0);
        // Only a success renames the file with the TRANSFERED_ prefix, and the row's record
        // follows the new path.
        const QString transfered = root + QStringLiteral("TRANSFERED_") + sentName;
        QCOMPARE(QFileInfo::exists(transfered), sent);
        QCOMPARE(QFileInfo::exists(root + sentName), !sent);
        QCOMPARE(tab->records().first().filePath, sent ? transfered : root + sentName);
        // A failed connect is abandoned at once; the others stay until the dialog goes.
        if (failingAt == 0)
            QTRY_VERIFY(!platform.ftp.made.first());
        else
            QVERIFY(platform.ftp.made.first());
    }

    // Closing the dialog mid-upload silences the connection: no success comes later.
    void closingMidUploadEndsIt()
    {
        fakePlatform platform;
        // Put is held unanswered, so the upload is still running when the close button is clicked.
        platform.ftp.holding = {ftpProtocol::Put};
        uploadWindow window(platform.services());
        uploadFlow flow(*tab, stick->layout.stickFiles, window);
        flow.openTransfertWindow();
        overlayDialogTesting::ownedDialog<ftpFileTransfertDialog> dialog(window.dialog);
        QSignalSpy success(window.dialog.data(), &ftpFileTransfertDialog::ftpTransfertSuccess);
        QTRY_COMPARE(platform.ftp.kinds(),
                     (QList<ftpCommand>{ftpProtocol::ConnectToHost, ftpProtocol::Login, ftpProtocol::Put}));
        // Kept as a QPointer so the check after the close sees the connection deleted with the
        // dialog.
        const QPointer<fakeFtp::connection> connection = platform.ftp.made.first();
        QVERIFY(overlayDialogTesting::clickChild(window.dialog, QStringLiteral("dialogButton")));
        QTRY_VERIFY(!window.dialog);
        QVERIFY(!connection);
        QCOMPARE(success.size(), 0);
        // With no success the collection keeps its name on the stick.
        QVERIFY(QFileInfo::exists(root + sentName));
    }
};

TILLVANE_TEST_MAIN(TestUploadFlowLogic)
#include "TestUploadFlowLogic.moc"
