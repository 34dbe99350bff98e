/*
 * Drives the upload dialog end to end against a local FTP test server, checking both what the user
 * sees and what reaches the server for each way an upload can end. Each test writes a job
 * collection (.qmf) into a temporary folder that stands for the stick, points the dialog at a
 * server through an ftpEnvironment, opens the dialog and waits for a status text, a signal or a
 * server event. textsIn gives the expected texts per language, signalLog records the dialog's two
 * signals in order, and pressButton closes the dialog through its single button. init and cleanup
 * give every test a fresh stick and restore the shared tillvaneTempPath. cleanup also waits until
 * no FTP worker or file worker thread is left, so one test's connection cannot spill into the
 * next.
 */
#include "manager/upload/ftpFileTransfertDialog.h"
#include "platform/ftpClient.h"
#include "platform/ftpWorker.h"
#include "platform/nativeFileSystem.h"
#include "workers/fileWorkerThread.h"

#include "support/byteNamedFiles.h"
#include "support/currentFolderGuard.h"
#include "support/ftpDialogTesting.h"
#include "support/ftpTestServer.h"
#include "support/logCatcher.h"
#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/reservedPort.h"
#include "support/testFolders.h"
#include "support/testMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

using namespace overlayDialogTesting;
using namespace ftpDialogTesting;
using testFolders::patterned;

namespace {
// The companion shares the collection's stem with a .hash ending; the success test reads it back
// both on the server and in the temporary folder.
const QString qmfName = QStringLiteral("filesCollection_123_28042021_0930.qmf");
const QString hashName = QStringLiteral("filesCollection_123_28042021_0930.hash");
// A password the test server rejects, used to force the login error and to check that no log line
// or shown text ever carries it.
const QString wrongPassword = QStringLiteral("Wrong-Password-99");

// The dialog's texts as the user reads them.
struct dialogTexts
{
    // The field order must match the brace lists in textsIn, since they fill these fields by
    // position; swapping two entries there would swap the expected texts in every test.
    QString connect, connectError, connectReasons, loginError, loginReasons, sendingError, inProgress,
        success, secondsRemaining, cancel;
};

// Only "FR" selects French; "UK" and any other code get the English texts.
dialogTexts textsIn(const QString& language)
{
    if (language == QLatin1String("FR"))
        return {
            QStringLiteral("Connexion au serveur Tillvane"),
            QStringLiteral("Impossible de se connecter au serveur Tillvane"),
            QStringLiteral("Veuillez vérifier l'état de votre connexion internet ainsi que les paramètres de "
                           "votre firewall"),
            QStringLiteral("Impossible de se connecter au compte TillvaneUsbManager"),
            QStringLiteral("Veuillez contacter le support Tillvane"),
            QStringLiteral("Erreur durant le transfert du fichier ..."),
            QStringLiteral("Transfert en cours. Veuillez patienter..."),
            QStringLiteral("Transfert réussi !"),
            QStringLiteral(" secs restantes"),
            QStringLiteral("Annuler")};
    return {QStringLiteral("Connecting to Tillvane server"),
            QStringLiteral("Unable to connect to Tillvane server"),
            QStringLiteral("Please check your internet connection and the settings of your firewall"),
            QStringLiteral("Unable to connect to TillvaneUsbManager account"),
            QStringLiteral("Please contact Tillvane support"),
            QStringLiteral("Error while sending file ..."),
            QStringLiteral("Transfer in progress. Please wait..."),
            QStringLiteral("Successful transfer!"),
            QStringLiteral(" secs remaining"),
            QStringLiteral("Cancel")};
}

// Gives 40 lowercase hex characters, the form the tests expect to find in the companion file.
QByteArray sha1Hex(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
}

// Finds the button by its object name "dialogButton"; checkButton also asserts that it is the
// dialog's only push button.
QPushButton* buttonOf(QWidget* dialog)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("dialogButton"));
}

// Returns null when the scene holds no progress bar, which endsInItsState compares against
// progressStays.
QProgressBar* progressBarOf(QWidget* dialog)
{
    return qobject_cast<QProgressBar*>(sceneWidget(dialog, QStringLiteral("progressBar")));
}

// Every signal of the dialog, in order ("success 7", "closing").
struct signalLog
{
    // Both connections use context as their receiver, so they last only as long as this log, even
    // when the dialog lives longer.
    explicit signalLog(ftpFileTransfertDialog* dialog)
    {
        QObject::connect(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess, &context,
                         [this](int index) { lines << QStringLiteral("success %1").arg(index); });
        QObject::connect(dialog, &ftpFileTransfertDialog::willCloseDialog, &context,
                         [this] { lines << QStringLiteral("closing"); });
    }
    QObject context;
    // Entries such as "success 7" and "closing", in the order the signals arrived.
    QStringList lines;
};
} // namespace

class TestFtpFileTransfertDialog : public QObject
{
    Q_OBJECT
private:
    // Replaced in init for every test; stands for the stick that holds the job collection.
    std::unique_ptr<QTemporaryDir> stick;
    // The global temporary path as found at start, restored in init and cleanup because
    // companionThatCannotBeWritten points it elsewhere.
    QString savedTempPath;

    // An empty path means the write failed, which awkwardNames checks; the write goes through
    // byteNamedFiles because that test passes names decoded from raw bytes.
    QString stickFile(const QString& name, const QByteArray& content)
    {
        const QString path = stick->path() + QLatin1Char('/') + name;
        return byteNamedFiles::writeFile(path, content) ? path : QString();
    }

    // The index defaults to 7 and comes back through ftpTransfertSuccess, which is why tests
    // expect "success 7", or "success 3" when 3 is passed.
    static ftpFileTransfertDialog* openDialog(const QString& qmfPath, int index = 7)
    {
        auto* dialog = new ftpFileTransfertDialog(recordFor(qmfPath), index, managerGeometry());
        showOver(dialog);
        return dialog;
    }

    // Checks one text line in full: text, a 380-wide rectangle centred on x = 0 (from -190 to 190)
    // and 50 high from sceneY, style, centring and word wrap. A failed check returns from this
    // helper only, but QTest still marks the test failed.
    static void checkLine(QWidget* dialog, const QString& objectName, const QString& text, int sceneY)
    {
        QLabel* line = sceneLabel(dialog, objectName);
        QVERIFY2(line, qPrintable(objectName));
        QCOMPARE(line->text(), text);
        QCOMPARE(sceneRect(line), QRect(-190, sceneY, 380, 50));
        QCOMPARE(line->styleSheet(),
                 QStringLiteral("font: 12px; color: black; background-color: transparent;"));
        QCOMPARE(line->alignment(), Qt::AlignCenter);
        QVERIFY(line->wordWrap());
    }

    static void checkButton(QWidget* dialog, const QString& text)
    {
        QPushButton* button = buttonOf(dialog);
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        // The rectangle is worked out from an 880 x 650 area: x = 440 - 50 = 390 centres the
        // 100-wide button, and y = 325 + 80 = 405 puts it below the middle.
        QCOMPARE(button->geometry(), QRect(880 / 2 - 50, 650 / 2 + 80, 100, 40));
        QCOMPARE(dialog->findChildren<QPushButton*>().size(), 1);
    }

    // Presses the single button: the dialog goes at once, whatever it was doing.
    static void pressButton(const ownedDialog<ftpFileTransfertDialog>& dialog)
    {
        QVERIFY(clickChild(dialog.get(), QStringLiteral("dialogButton")));
        // The click's own events may already have deleted it.
        QVERIFY(dialog.isDeleted() || !dialog->isVisible());
        // Spins the event loop until the deletion has happened, within the QTRY default of five
        // seconds.
        QTRY_VERIFY(dialog.isDeleted());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done once, before any dialog is built, so that every style and geometry check sees the
        // same look.
        paintedControlTesting::useApplicationLook();
        savedTempPath = tillvaneTempPath;
    }

    void init()
    {
        // Every test gets an empty stick; a stick that cannot be created fails the test before
        // anything else runs.
        stick = std::make_unique<QTemporaryDir>();
        QVERIFY(stick->isValid());
        tillvaneTempPath = savedTempPath;
    }

    void cleanup()
    {
        tillvaneTempPath = savedTempPath;
        // Entries go first, by their bytes, so that names that are not valid UTF-8 are removed
        // too; the folder itself goes when the QTemporaryDir is destroyed.
        byteNamedFiles::removeContent(stick->path());
        stick.reset();
        // No connection and no digest outlive the dialog.
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fileWorkerThread::liveCount(), 0, 10000);
    }

    // Each way an upload ends, as the dialog shows it until the user presses its button.
    void endsInItsState_data()
    {
        // One row per scenario and language; reasonsLine is empty when no second line is expected,
        // and reasonsTop is then unused.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reasonsLine");
        QTest::addColumn<QString>("reasons");
        QTest::addColumn<int>("reasonsTop");
        QTest::addColumn<bool>("progressStays");
        QTest::addColumn<bool>("succeeds");
        // Each scenario runs once in English and once in French, so every row checks the texts in
        // both languages.
        for (const char* language : {"UK", "FR"}) {
            const dialogTexts t = textsIn(QLatin1String(language));
            // "refused" starts no server and targets the reserved port; "no host" clears the host,
            // so neither one ever reaches the server.
            QTest::addRow("connection refused %s", language)
                << "refused" << language << t.connectError << QString() << QString() << 0 << false << false;
            QTest::addRow("no host %s", language)
                << "no host" << language << t.connectError << QString() << QString() << 0 << false << false;
            // Only the login failure shows a reasons line, placed at -40 below the status line at
            // -80.
            QTest::addRow("login refused %s", language)
                << "login refused" << language << t.loginError << "loginErrorReasonsLabel" << t.loginReasons
                << -40 << false << false;
            // Only these two rows keep the progress bar after the failure, because the data
            // transfer had begun; "companion dropped" fails after the bar has already gone.
            QTest::addRow("upload refused %s", language) << "upload refused" << language << t.sendingError
                                                         << QString() << QString() << 0 << true << false;
            QTest::addRow("data connection dropped %s", language)
                << "data dropped" << language << t.sendingError << QString() << QString() << 0 << true
                << false;
            QTest::addRow("companion dropped %s", language) << "hash dropped" << language << t.sendingError
                                                            << QString() << QString() << 0 << false << false;
            QTest::addRow("success %s", language)
                << "success" << language << t.success << QString() << QString() << 0 << false << true;
        }
    }
    void endsInItsState()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, language);
        QFETCH(QString, status);
        QFETCH(QString, reasonsLine);
        QFETCH(QString, reasons);
        QFETCH(int, reasonsTop);
        QFETCH(bool, progressStays);
        QFETCH(bool, succeeds);
        const languageScope scope(language);
        const dialogTexts texts = textsIn(language);

        // Maps each scenario to server behaviour. For "hash dropped", the zero byte count and the
        // ".hash" suffix aim the drop at the companion alone, as the checks further down confirm:
        // the .qmf is received and a drop is logged.
        ftpTestServer::behaviour kind = ftpTestServer::behaviour::normal;
        // 256 KiB, well inside the 4 MiB collection, so "data dropped" cuts the transfer partway
        // through.
        qint64 after = 256 * 1024;
        QString faultSuffix;
        if (scenario == QLatin1String("data dropped")) {
            kind = ftpTestServer::behaviour::dropData;
        } else if (scenario == QLatin1String("hash dropped")) {
            kind = ftpTestServer::behaviour::dropData;
            after = 0;
            faultSuffix = QStringLiteral(".hash");
        }
        ftpTestServer server(kind, after, faultSuffix);
        // Its port is used only in the "refused" scenario, where no server is started to answer on
        // it.
        reservedPort refusing;
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = refusing.port();
        QString user = ftpTestServer::user();
        QString password = ftpTestServer::password();
        // The server starts in every scenario except "refused" and "no host", and only then does
        // the port become the server's own.
        if (scenario == QLatin1String("no host")) {
            host.clear();
        } else if (scenario != QLatin1String("refused")) {
            QVERIFY2(server.start(), qPrintable(server.errorString()));
            port = server.port();
        }
        if (scenario == QLatin1String("login refused"))
            password = wrongPassword;
        if (scenario == QLatin1String("upload refused")) {
            user = ftpTestServer::readOnlyUser();
            password = ftpTestServer::readOnlyPassword();
        }
        // Kept for the whole test, because the dialog connects with these settings.
        const ftpEnvironment environment(host, port, user, password);

        // 4 << 20 = 4 MiB, sixteen times the 256 KiB point where "data dropped" cuts the transfer.
        const QByteArray content = patterned(4 << 20);
        const QString qmf = stickFile(qmfName, content);
        auto* created = openDialog(qmf);
        // created stays in use for direct checks until pressButton; after that, only the signal
        // log is read.
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        const signalLog reported(created);

        // Waits up to 20 s for the scenario's final status text.
        QTRY_COMPARE_WITH_TIMEOUT(statusText(created), status, 20000);
        checkLine(created, QStringLiteral("statusLabel"), status, -80);
        if (!reasonsLine.isEmpty())
            checkLine(created, reasonsLine, reasons, reasonsTop);
        // Counts the status line, plus the reasons line if any, plus the remaining-time line that
        // comes with the bar. For example, "login refused" gives 1 + 1 + 0 = 2, "upload refused" 1
        // + 0 + 1 = 2, and "success" 1.
        QCOMPARE(sceneLabels(created).size(), 1 + (reasonsLine.isEmpty() ? 0 : 1) + (progressStays ? 1 : 0));
        QCOMPARE(progressBarOf(created) != nullptr, progressStays);
        // The button reads "OK" only after a success; in every other case it still offers Cancel.
        checkButton(created, succeeds ? QStringLiteral("OK") : texts.cancel);
        // Success is signalled before the button is pressed, and nothing signals closing yet.
        QCOMPARE(reported.lines, succeeds ? QStringList{QStringLiteral("success 7")} : QStringList());

        if (scenario == QLatin1String("refused") || scenario == QLatin1String("no host")) {
            // The connection is abandoned: nothing is retried.
            QTRY_COMPARE(ftpWorker::liveCount(), 0);
        } else if (scenario == QLatin1String("login refused")) {
            // A refused login never reaches STOR.
            QCOMPARE(server.countEvents(QStringLiteral("CMD STOR")), 0);
            // The connection stays until the dialog closes.
            QCOMPARE(ftpWorker::liveCount(), 1);
        } else if (scenario == QLatin1String("upload refused") || scenario == QLatin1String("data dropped")) {
            // The server never received a whole file.
            QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 0);
        } else if (scenario == QLatin1String("hash dropped")) {
            // The job collection has arrived, its companion not: that is no success.
            QCOMPARE(server.events().filter(QStringLiteral("RECEIVED")),
                     QStringList{QStringLiteral("RECEIVED ") + server.root() + QLatin1Char('/') + qmfName});
            QVERIFY(server.events().contains(QStringLiteral("DROPPED")));
        }
        // A failure ends only with the button: no automatic close.
        QVERIFY(created->isVisible());
        // Nothing closes the dialog until this press.
        pressButton(dialog);
        // Closing always comes last, after the single success report when there is one.
        QCOMPARE(reported.lines, succeeds
                                     ? QStringList({QStringLiteral("success 7"), QStringLiteral("closing")})
                                     : QStringList{QStringLiteral("closing")});
        // The stick keeps the file as it was: renaming it is the manager's work.
        QCOMPARE(byteNamedFiles::entries(stick->path()), QStringList{qmfName});
        // The bytes on the stick are unchanged after any outcome.
        QCOMPARE(byteNamedFiles::readFile(qmf), content);
    }

    void successPutsBothFilesOnTheServer()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const ftpEnvironment environment(server);
        // 3 MiB, sent in full to a normally behaving server.
        const QByteArray content = patterned(3 << 20);
        const QString qmf = stickFile(qmfName, content);
        // A user's own file of the companion's name where the program was started.
        currentFolderGuard workingFolder;
        QVERIFY(workingFolder.isValid());
        // A file named like the companion in the current folder. The test later checks that it
        // still reads "mine", so the dialog must keep its own companion under tillvaneTempPath.
        const QString usersOwn = workingFolder.path() + QLatin1Char('/') + hashName;
        QVERIFY(testFolders::writeFile(usersOwn, "mine"));

        // Index 3 rather than the default, to show that the reported index is the one passed in.
        auto* created = openDialog(qmf, 3);
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        QSignalSpy success(created, &ftpFileTransfertDialog::ftpTransfertSuccess);
        QVERIFY(success.wait(20000));
        QCOMPARE(success.count(), 1);
        QCOMPARE(success.first().first().toInt(), 3);

        QCOMPARE(testFolders::readFile(server.root() + QLatin1Char('/') + qmfName), content);
        const QByteArray remoteHash = testFolders::readFile(server.root() + QLatin1Char('/') + hashName);
        // Exactly 40 lowercase hex digits with nothing around them, so a trailing newline or
        // uppercase letters would fail.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$"))
                    .match(QString::fromLatin1(remoteHash))
                    .hasMatch());
        QCOMPARE(remoteHash, sha1Hex(content));
        // The list is sorted: the .hash name comes before the .qmf name because 'h' sorts before
        // 'q'.
        QCOMPARE(byteNamedFiles::entries(server.root()), QStringList({hashName, qmfName}));
        // Both uploads are stored by bare name, relative to the server root.
        QVERIFY(server.events().contains(QStringLiteral("CMD STOR ") + qmfName));
        QVERIFY(server.events().contains(QStringLiteral("CMD STOR ") + hashName));

        // The local companion lives in the temporary folder while the dialog is open ...
        const QString localHash = tillvaneTempPath + hashName;
        // The companion path joins tillvaneTempPath and the name with no separator, so the
        // temporary path has to end in '/', as companionThatCannotBeWritten also sets it.
        QCOMPARE(testFolders::readFile(localHash), remoteHash);
        pressButton(dialog);
        // ... and goes with it; the user's file is left alone.
        QCOMPARE(nativeFileSystem::fileStatus(localHash).kind, nativeFileSystem::EntryKind::Missing);
        QCOMPARE(testFolders::readFile(usersOwn), QByteArray("mine"));
        // Pressing OK sends no second success report.
        QCOMPARE(success.count(), 1);
    }

    void awkwardNames_data()
    {
        // Names are given as raw bytes and turned into QString by decodeName, so a row can hold a
        // name that is not valid UTF-8.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("companion");
        QTest::addColumn<qint64>("size");
        QTest::newRow("blanks and quotes") << QByteArray(" job 'one' \"two\" .qmf")
                                           << QByteArray(" job 'one' \"two\" .hash") << qint64(3000);
        QTest::newRow("non-ASCII") << QByteArray("tâche été 日本.qmf") << QByteArray("tâche été 日本.hash")
                                   << qint64(5000);
        QTest::newRow("not UTF-8") << QByteArray("job\xe9 1.qmf") << QByteArray("job\xe9 1.hash")
                                   << qint64(5000);
        // The companion is "a.hash", not "a.b.hash": the expected stem ends at the first dot.
        QTest::newRow("several dots") << QByteArray("a.b.qmf") << QByteArray("a.hash") << qint64(100);
        // A prefix that marks a collection as sent before is kept; the server copy gets exactly
        // the stick's name.
        QTest::newRow("sent before") << QByteArray("TRANSFERED_filesCollection_123_28042021_0930.qmf")
                                     << QByteArray("TRANSFERED_filesCollection_123_28042021_0930.hash")
                                     << qint64(70000);
        // A zero-byte collection must still upload, and its companion holds the SHA-1 of empty
        // content.
        QTest::newRow("0 bytes") << QByteArray("filesCollection_9_01012024_1200.qmf")
                                 << QByteArray("filesCollection_9_01012024_1200.hash") << qint64(0);
    }
    void awkwardNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, companion);
        QFETCH(qint64, size);
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const ftpEnvironment environment(server);
        const QByteArray content = patterned(size);
        const QString fileName = nativeFileSystem::decodeName(name);
        const QString companionName = nativeFileSystem::decodeName(companion);
        const QString qmf = stickFile(fileName, content);
        // An empty path here means the stick file could not be written under this name.
        QVERIFY(!qmf.isEmpty());

        auto* created = openDialog(qmf);
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        // Records every progress report together with what the bar and the remaining-time line
        // showed.
        const progressWatcher watcher(created);
        QSignalSpy success(created, &ftpFileTransfertDialog::ftpTransfertSuccess);
        QVERIFY(success.wait(20000));
        QCOMPARE(buttonOf(created)->text(), QStringLiteral("OK"));

        // Under the stick's own name, by its bytes, prefix and all.
        QStringList both{companionName, fileName};
        // Sorted to match the order in which byteNamedFiles::entries lists the server folder.
        both.sort();
        QCOMPARE(byteNamedFiles::entries(server.root()), both);
        QCOMPARE(byteNamedFiles::readFile(server.root() + QLatin1Char('/') + fileName), content);
        QCOMPARE(byteNamedFiles::readFile(server.root() + QLatin1Char('/') + companionName),
                 sha1Hex(content));
        // The stick holds only the collection, so no companion was written beside it.
        QCOMPARE(byteNamedFiles::entries(stick->path()), QStringList{fileName});

        const QList<progressWatcher::shown> shown = watcher.barReports();
        QVERIFY(!shown.isEmpty());
        // The last report shows the whole file: with size 0, both value and maximum are 0.
        QCOMPARE(shown.last().value, int(size));
        QCOMPARE(shown.last().maximum, int(size));
        // With nothing sent there is no rate to estimate from, so every report must leave the
        // remaining-time text empty.
        if (size == 0) {
            // Nothing sent is no ground for an estimate.
            for (const auto& report : shown)
                QCOMPARE(report.remainingText, QString());
        }
        pressButton(dialog);
    }

    void showsProgressAndCancelEndsTheUpload_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("UK") << "UK";
        QTest::newRow("FR") << "FR";
    }
    void showsProgressAndCancelEndsTheUpload()
    {
        QFETCH(QString, language);
        const languageScope scope(language);
        const dialogTexts texts = textsIn(language);
        // The server stalls after 256 KiB, so the upload stays in progress while the test inspects
        // the dialog.
        ftpTestServer server(ftpTestServer::behaviour::stallData, 256 * 1024);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const ftpEnvironment environment(server);
        // 32 << 20 = 32 MiB, far beyond the stall point, so every report must lie strictly between
        // 0 and the size.
        const qint64 size = 32 << 20;
        const QString qmf = stickFile(qmfName, patterned(size));

        auto* created = openDialog(qmf);
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        const progressWatcher watcher(created);
        const signalLog reported(created);
        // Waits until the server has stalled, then until at least one report has reached the bar.
        QVERIFY(server.waitForEvent(QStringLiteral("STALLED")));
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.barReports().isEmpty(), 20000);

        checkLine(created, QStringLiteral("statusLabel"), texts.inProgress, -80);
        QProgressBar* bar = progressBarOf(created);
        QVERIFY(bar);
        // The bar runs 300 wide from -150 to 150 and 30 high from -10; the remaining-time line
        // sits just below it from 25.
        QCOMPARE(sceneRect(bar), QRect(-150, -10, 300, 30));
        QLabel* remaining = sceneLabel(created, QStringLiteral("remainingTimeLabel"));
        QVERIFY(remaining);
        QCOMPARE(sceneRect(remaining), QRect(-150, 25, 300, 30));
        QCOMPARE(remaining->alignment(), Qt::AlignCenter);
        checkButton(created, texts.cancel);

        // Each report as the bar and the line show it.
        const QRegularExpression estimate(QStringLiteral("^(\\d+|1 min \\d\\d|\\d+ mins \\d\\d)") +
                                          QRegularExpression::escape(texts.secondsRemaining) +
                                          QLatin1Char('$'));
        const QList<progressWatcher::shown> shown = watcher.barReports();
        // Every report the watcher saw reached the bar, with none skipped.
        QCOMPARE(shown.size(), watcher.reports.size());
        for (const auto& report : shown) {
            QCOMPARE(report.total, size);
            QCOMPARE(report.maximum, int(size));
            // The bar shows the bytes sent as an int, which a 32 MiB size fits.
            QCOMPARE(report.value, int(report.sent));
            QVERIFY(report.sent > 0 && report.sent < size);
            QVERIFY2(estimate.match(report.remainingText).hasMatch(), qPrintable(report.remainingText));
        }
        // After the loop, the bar and the line show the most recent report.
        QCOMPARE(bar->value(), int(shown.last().sent));
        QCOMPARE(remaining->text(), shown.last().remainingText);

        pressButton(dialog);
        // Cancel sends no success report, only closing.
        QCOMPARE(reported.lines, QStringList{QStringLiteral("closing")});
        // Cut, not ended: the server must not take the part it got for the whole file.
        QVERIFY(server.waitForEvent(QStringLiteral("INCOMPLETE"), 5000));
        QVERIFY(!server.events().contains(QStringLiteral("ENDED")));
        QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 0);
        // The worker has to be gone within two seconds of the press.
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 2000);
    }

    // Cancel before the connection, while it is made, and while the companion is sent.
    void cancelEndsAtOnce_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("language");
        QTest::newRow("fade UK") << "fade"
                                 << "UK";
        QTest::newRow("fade FR") << "fade"
                                 << "FR";
        QTest::newRow("connecting UK") << "connecting"
                                       << "UK";
        QTest::newRow("connecting FR") << "connecting"
                                       << "FR";
        QTest::newRow("sending the companion") << "companion"
                                               << "UK";
    }
    void cancelEndsAtOnce()
    {
        QFETCH(QString, phase);
        QFETCH(QString, language);
        const languageScope scope(language);
        const dialogTexts texts = textsIn(language);
        // "connecting" uses a server that never greets, so the dialog stays on its connect text.
        // "companion" stalls only the .hash upload once the .qmf has passed. "fade" uses a normal
        // server but presses the button straight after the dialog is shown.
        const ftpTestServer::behaviour kind =
            phase == QLatin1String("connecting")  ? ftpTestServer::behaviour::noGreeting
            : phase == QLatin1String("companion") ? ftpTestServer::behaviour::stallData
                                                  : ftpTestServer::behaviour::normal;
        ftpTestServer server(kind, 0, QStringLiteral(".hash"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const ftpEnvironment environment(server);
        // 100000 bytes, small enough to pass quickly in the "companion" phase before the stall.
        const QString qmf = stickFile(qmfName, patterned(100000));

        auto* created = openDialog(qmf);
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        const signalLog reported(created);
        if (phase == QLatin1String("connecting")) {
            QVERIFY(server.waitForEvent(QStringLiteral("CONNECTED")));
        } else if (phase == QLatin1String("companion")) {
            QVERIFY(server.waitForEvent(QStringLiteral("STALLED")));
            // The one received file is the collection, and the bar is already gone while the
            // companion is sent.
            QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 1);
            QVERIFY(!progressBarOf(created));
        }
        // Only the companion phase has moved past the connect text.
        QCOMPARE(statusText(created), phase == QLatin1String("companion") ? texts.inProgress : texts.connect);
        checkButton(created, texts.cancel);

        pressButton(dialog);
        QCOMPARE(reported.lines, QStringList{QStringLiteral("closing")});
        if (phase == QLatin1String("fade")) {
            // No connection was ever made: the next one the server sees is the first.
            QCOMPARE(ftpWorker::liveCount(), 0);
            // A fresh client connects; had the dialog connected first, the server would count two
            // CONNECTED events instead of one.
            ftpClient probe;
            QSignalSpy finished(&probe, &ftpClient::commandFinished);
            probe.connectToHost(QStringLiteral("127.0.0.1"), server.port());
            QVERIFY(finished.wait(20000));
            QCOMPARE(server.countEvents(QStringLiteral("CONNECTED")), 1);
        } else {
            // In the other phases, the server must see the dialog's connection drop within five
            // seconds.
            QVERIFY(server.waitForEvent(QStringLiteral("DISCONNECTED"), 5000));
        }
        if (phase == QLatin1String("companion")) {
            QVERIFY2(server.waitForEvent(QStringLiteral("INCOMPLETE"), 5000),
                     qPrintable(server.events().join(QLatin1String(" / "))));
            QCOMPARE(server.countEvents(QStringLiteral("RECEIVED")), 1);
            // Cut, not closed: a server would hold a QUIT until the stalled upload ended.
            QCOMPARE(server.countEvents(QStringLiteral("CMD QUIT")), 0);
            // The local companion is removed even though its upload was cut.
            QCOMPARE(nativeFileSystem::fileStatus(tillvaneTempPath + hashName).kind,
                     nativeFileSystem::EntryKind::Missing);
        }
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 2000);
    }

    // A server that accepts the connection and never greets: 20 s, then the connect error.
    void connectTimesOut()
    {
        ftpTestServer silent(ftpTestServer::behaviour::noGreeting);
        QVERIFY2(silent.start(), qPrintable(silent.errorString()));
        const ftpEnvironment environment(silent);
        const QString qmf = stickFile(qmfName, patterned(1000));
        auto* created = openDialog(qmf);
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        // Timing starts only after the fade, which is when the connection attempt begins.
        QVERIFY(waitForFade(created));
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        QVERIFY(silent.waitForEvent(QStringLiteral("CONNECTED")));
        const dialogTexts texts = textsIn(QStringLiteral("UK"));
        QCOMPARE(statusText(created), texts.connect);

        QTRY_COMPARE_WITH_TIMEOUT(statusText(created), texts.connectError, 30000);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(sinceConnect.elapsed() >= 19000, qPrintable(QString::number(sinceConnect.elapsed())));
        checkLine(created, QStringLiteral("connectErrorReasonsLabel"), texts.connectReasons, -60);
        // Abandoned: the server sees the client go, and nothing is tried again.
        QVERIFY(silent.waitForEvent(QStringLiteral("DISCONNECTED"), 5000));
        QTRY_COMPARE_WITH_TIMEOUT(ftpWorker::liveCount(), 0, 2000);
        // A single CONNECTED event shows that nothing was retried after the timeout.
        QCOMPARE(silent.countEvents(QStringLiteral("CONNECTED")), 1);
        checkButton(created, texts.cancel);
        QVERIFY(created->isVisible());
        pressButton(dialog);
    }

    // The time-out's texts in French, without waiting the 20 s again.
    void connectTimeOutInFrench()
    {
        const languageScope scope(QStringLiteral("FR"));
        ftpTestServer silent(ftpTestServer::behaviour::noGreeting);
        QVERIFY2(silent.start(), qPrintable(silent.errorString()));
        const ftpEnvironment environment(silent);
        auto* created = openDialog(stickFile(qmfName, patterned(1000)));
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        QVERIFY(silent.waitForEvent(QStringLiteral("CONNECTED")));
        // Calls the timeout handler directly instead of waiting 20 s, then checks the French texts
        // it sets.
        created->handleConnectTimeout();
        const dialogTexts texts = textsIn(QStringLiteral("FR"));
        checkLine(created, QStringLiteral("statusLabel"), texts.connectError, -80);
        checkLine(created, QStringLiteral("connectErrorReasonsLabel"), texts.connectReasons, -60);
        QVERIFY(silent.waitForEvent(QStringLiteral("DISCONNECTED"), 5000));
        checkButton(created, texts.cancel);
        pressButton(dialog);
    }

    void collectionRemovedBeforeTheUpload()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const ftpEnvironment environment(server);
        const QString qmf = stickFile(qmfName, patterned(1000));
        const logCatcher log;
        auto* created = openDialog(qmf);
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        const signalLog reported(created);
        // Removed just after the dialog opens, before any upload can start.
        QVERIFY(nativeFileSystem::removeFile(qmf));

        // The missing collection shows up only as this log line.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.has({QStringLiteral("uploadFile()"), qmfName, QStringLiteral(" does not exists")}), 20000);
        // Only logged: the connect text stays, and only the button is left.
        QCOMPARE(statusText(created), textsIn(QStringLiteral("UK")).connect);
        QVERIFY(!progressBarOf(created));
        QCOMPARE(server.countEvents(QStringLiteral("CMD STOR")), 0);
        // The default language applies here, so the button reads the English "Cancel".
        checkButton(created, QStringLiteral("Cancel"));
        pressButton(dialog);
        QCOMPARE(reported.lines, QStringList{QStringLiteral("closing")});
    }

    // Without its companion a job collection does not count as sent.
    void companionThatCannotBeWritten()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const ftpEnvironment environment(server);
        // A temporary folder that is a link is never used.
        const QString elsewhere = stick->path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        const QString linked = stick->path() + QStringLiteral("/TillvaneTemp");
        // The temporary folder becomes a symbolic link to elsewhere, so the dialog cannot keep its
        // companion there.
        QVERIFY(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(linked).constData()) ==
                0);
        // Ends in '/' because the dialog appends file names directly to this path.
        tillvaneTempPath = linked + QLatin1Char('/');
        const QString qmf = stickFile(qmfName, patterned(1000));

        auto* created = openDialog(qmf);
        ownedDialog<ftpFileTransfertDialog> dialog(created);
        const signalLog reported(created);
        // The collection is still sent, but the missing companion turns the outcome into the
        // sending error.
        QTRY_COMPARE_WITH_TIMEOUT(statusText(created), textsIn(QStringLiteral("UK")).sendingError, 20000);
        QVERIFY(server.waitForEvent(QStringLiteral("RECEIVED")));
        // Exactly one STOR, for the collection; the companion is never stored.
        QCOMPARE(server.countEvents(QStringLiteral("CMD STOR")), 1);
        // Nothing was written through the link into its target.
        QCOMPARE(byteNamedFiles::entries(elsewhere), QStringList());
        // No success report, since a collection without its companion does not count as sent.
        QCOMPARE(reported.lines, QStringList());
        pressButton(dialog);
    }

    void passwordNeverReachesTheLog()
    {
        ftpTestServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString qmf = stickFile(qmfName, patterned(1000));
        const logCatcher log;
        {
            // The inner scope ends this environment and dialog before the second, accepted run
            // begins.
            const ftpEnvironment environment(QStringLiteral("127.0.0.1"), server.port(),
                                             ftpTestServer::user(), wrongPassword);
            ownedDialog<ftpFileTransfertDialog> refused(openDialog(qmf));
            // Waits for the login error before scanning every shown text for the password.
            QTRY_COMPARE_WITH_TIMEOUT(statusText(refused.get()), textsIn(QStringLiteral("UK")).loginError,
                                      20000);
            // Nor is it shown.
            for (const QString& text : sceneTexts(refused.get()))
                QVERIFY2(!text.contains(wrongPassword), qPrintable(text));
        }
        {
            const ftpEnvironment environment(server);
            ownedDialog<ftpFileTransfertDialog> accepted(openDialog(qmf));
            QSignalSpy success(accepted.get(), &ftpFileTransfertDialog::ftpTransfertSuccess);
            QVERIFY(success.wait(20000));
        }
        // The log records both commands' outcomes: the refused Login with error true and the
        // accepted Put with false.
        QVERIFY(log.has({QStringLiteral("ftpCommandFinished()"), QStringLiteral("\"Login\""),
                         QStringLiteral(" / error ?"), QStringLiteral("true")}));
        QVERIFY(log.has(
            {QStringLiteral("ftpCommandFinished()"), QStringLiteral("\"Put\""), QStringLiteral("false")}));
        // Neither the wrong password nor the real one may appear in any captured line.
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(ftpTestServer::password()), qPrintable(line));
            QVERIFY2(!line.contains(wrongPassword), qPrintable(line));
        }
    }
};

TILLVANE_TEST_MAIN(TestFtpFileTransfertDialog)
#include "TestFtpFileTransfertDialog.moc"
