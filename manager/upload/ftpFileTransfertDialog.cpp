/*
 * Drives one upload as a chain of FTP commands, each answered in ftpCommandFinished: connect,
 * login, put of the job collection, then put of its .hash companion. The end of the fade-in starts
 * the connect, and a 20-second timer guards it. A worker thread takes the digest while the first
 * put runs, and whichever finishes last, the digest or the first put, starts the companion's put.
 * uploadStarted and hashFileSent tell the two puts apart, and leave and the destructor abort the
 * connection and cancel the worker.
 */
#include "manager/upload/ftpFileTransfertDialog.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "manager/upload/ftpUploadRules.h"
#include "manager/upload/handleHashFile_Thread.h"
#include "platform/ftpClient.h"
#include "platform/nativeFileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {
// The dialog's lines are 50 pixels high, room for a text that wraps.
constexpr int lineHeight = 50;
// 300 by 30, spanning x -150 to 150; the remaining-time label takes the same rectangle 35 pixels
// lower.
const QRect progressBarRect(-150, -10, 300, 30);
} // namespace

ftpFileTransfertDialog::ftpFileTransfertDialog(const qmfFileInfoStruct& info, int rowIndex,
                                               const QRect& managerGeometry, QWidget* parent)
    : ftpFileTransfertDialog(info, rowIndex, managerGeometry, platformServices::system(), parent)
{
}

// services.makeFtp is only stored here, so ftpConnection stays null until the fade-in ends and
// prepareConnect chooses to connect.
ftpFileTransfertDialog::ftpFileTransfertDialog(const qmfFileInfoStruct& info, int rowIndex,
                                               const QRect& managerGeometry, const platformServices& services,
                                               QWidget*)
    : overlayDialog(managerGeometry, QSize(400, 300), QStringLiteral(":/images/sendQmfAction.png")),
      qmfFilePath(info.filePath), qmfFileIndex(rowIndex), statusLabel(nullptr),
      loginErrorReasonsLabel(nullptr), dialogButton(nullptr), makeFtp(services.makeFtp),
      ftpConnection(nullptr), qmfFile(nullptr), hashFile(nullptr), progressBar(nullptr), hashFileSent(false),
      remainingTimeLabel(nullptr), uploadStarted(false), settings(ftpSettings::fromEnvironment())
{
    qCDebug(lcManager) << " \n ftpFileTransfertDialog::ftpFileTransfertDialog() | CONSTRUCTOR | index :"
                       << qmfFileIndex << "| path :" << qmfFilePath;
    secondsRemainingText = frame.text(QStringLiteral("Dialogs/ftpTransferSecRemaining"));

    // The connection starts only once the window has faded in.
    connect(frame.fadeAnimation(), &QAbstractAnimation::finished, this,
            &ftpFileTransfertDialog::prepareConnect);

    // 20000 ms: if ConnectToHost has not finished by then, handleConnectTimeout gives up.
    connectTimer.setInterval(20000);
    connect(&connectTimer, &QTimer::timeout, this, &ftpFileTransfertDialog::handleConnectTimeout);

    statusLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/ftpConnect")), -80,
                                overlayFrame::blackText(QStringLiteral("12px")), lineHeight);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);

    dialogButton = frame.addButton(frame.text(QStringLiteral("Commun/Cancel")),
                                   QPoint(frame.width() / 2 - 50, frame.height() / 2 + 80));
    dialogButton->setObjectName(QStringLiteral("dialogButton"));
    connect(dialogButton, &QPushButton::clicked, this, &ftpFileTransfertDialog::leave);

    frame.startFade();
}

ftpFileTransfertDialog::~ftpFileTransfertDialog()
{
    qCDebug(lcManager) << " \n ftpFileTransfertDialog::~ftpFileTransfertDialog() | DESTRUCTOR";
    // The QPointer is null once the worker has deleted itself, so only a worker still running is
    // told to stop; a stopped worker emits nothing.
    if (digestWorker)
        digestWorker->cancel();
    if (qmfFile) {
        qmfFile->close();
        delete qmfFile;
    }
    if (hashFile) {
        hashFile->close();
        delete hashFile;
    }
    // Set only after writeHashFile succeeded; this removes the local companion from the temporary
    // folder.
    if (!hashFilePath.isEmpty())
        nativeFileSystem::removeFile(hashFilePath);
    if (ftpConnection) {
        ftpConnection->abort();
        delete ftpConnection;
    }
}

void ftpFileTransfertDialog::prepareConnect()
{
    // Called by the fade and by the error paths alike. The first call connects; any later call
    // finds a connection and drops it, so a failed connect is never retried.
    if (!ftpConnection)
        connectToFtp();
    else
        abandonConnection();
}

// The client's abort is silent: nothing of this connection is reported afterwards.
void ftpFileTransfertDialog::abandonConnection()
{
    if (!ftpConnection)
        return;
    // deleteLater rather than delete, because this can run inside a slot the connection itself
    // called (ftpCommandFinished through prepareConnect).
    ftpConnection->abort();
    ftpConnection->deleteLater();
    // A null connection is what every slot checks first to know that the dialog is done with the
    // server.
    ftpConnection = nullptr;
}

void ftpFileTransfertDialog::connectToFtp()
{
    // Without a host the client fails the connect at once, which shows the connect error.
    ftpConnection = makeFtp(this);
    connect(ftpConnection, &ftpChannel::commandFinished, this, &ftpFileTransfertDialog::ftpCommandFinished);
    connect(ftpConnection, &ftpChannel::dataTransferProgress, this,
            &ftpFileTransfertDialog::updateDataTransferProgress);
    ftpConnection->connectToHost(settings.host, settings.port);
    // Started after connectToHost, so the 20 seconds count from the request.
    connectTimer.start();
}

void ftpFileTransfertDialog::handleConnectTimeout()
{
    connectTimer.stop();
    if (!ftpConnection)
        return; // already abandoned: there is never a second attempt
    showStatus(QStringLiteral("Dialogs/ftpConnectError"));
    addReasonsLine(QStringLiteral("Dialogs/ftpConnectErrorReasons"), -60,
                   QStringLiteral("connectErrorReasonsLabel"));
    // The connection is still present, so this abandons it instead of connecting again.
    prepareConnect();
}

void ftpFileTransfertDialog::ftpCommandFinished(int, bool error)
{
    if (!ftpConnection)
        return;
    // The client's current command decides the branch; the commandId argument is not used.
    const ftpProtocol::Command current = ftpConnection->currentCommand();
    qCDebug(lcManager) << " \n ftpFileTransfertDialog::ftpCommandFinished() | currentCommand :"
                       << ftpCommandNames.value(current) << " / error ?" << error;

    // Once uploadStarted is set, every finished command is taken for one of the two puts.
    // hashFileSent, set when the first put has arrived, tells whether this one was the job
    // collection or the companion.
    if (current == ftpProtocol::Put || uploadStarted) {
        if (error) {
            showStatus(QStringLiteral("Dialogs/ftpWhileSendingError"));
            if (digestWorker)
                digestWorker->cancel(); // no companion will be sent
        } else if (!hashFileSent)
            handleFileTransferSuccess();
        else
            handleFileTransferConfirmSuccess();
        return;
    }
    if (current == ftpProtocol::ConnectToHost) {
        // The connect has an answer, so the time-out must not fire on top of it.
        connectTimer.stop();
        if (error) {
            showStatus(QStringLiteral("Dialogs/ftpConnectError"));
            prepareConnect();
            return;
        }
        ftpConnection->login(settings.user, settings.password);
        // The clock for the remaining-time estimate starts at the login request, so the login's
        // own time counts in the pace.
        transferTime.start();
        return;
    }
    if (current == ftpProtocol::Login) {
        if (!error) {
            uploadFile();
            return;
        }
        // No retry follows; the user can only read the reasons and close.
        showStatus(QStringLiteral("Dialogs/ftpLoginError"));
        // The connection stays open until the dialog closes.
        loginErrorReasonsLabel = addReasonsLine(QStringLiteral("Dialogs/ftpLoginErrorReasons"), -40,
                                                QStringLiteral("loginErrorReasonsLabel"));
    }
}

void ftpFileTransfertDialog::uploadFile()
{
    if (nativeFileSystem::fileStatus(qmfFilePath).kind == nativeFileSystem::EntryKind::Missing) {
        qCDebug(lcManager) << " \n ftpFileTransfertDialog::uploadFile() |" << qmfFilePath
                           << " does not exists";
        return;
    }
    showStatus(QStringLiteral("Dialogs/ftpTransferInProgress"));

    // The bar and label exist only from here, so updateDataTransferProgress ignores progress while
    // progressBar is null.
    progressBar = new QProgressBar;
    progressBar->setObjectName(QStringLiteral("progressBar"));
    frame.addToScene(progressBar, progressBarRect);
    remainingTimeLabel = new QLabel;
    remainingTimeLabel->setObjectName(QStringLiteral("remainingTimeLabel"));
    remainingTimeLabel->setAlignment(Qt::AlignCenter);
    frame.addToScene(remainingTimeLabel, progressBarRect.translated(0, 35));

    // From here every finished command goes to the upload branch of ftpCommandFinished.
    uploadStarted = true;
    // By the name's bytes: a name written elsewhere need not be UTF-8.
    qmfFile = new QFile(this);
    if (!nativeFileSystem::openRegularFile(*qmfFile, qmfFilePath)) {
        qCDebug(lcManager) << " \n ftpFileTransfertDialog::uploadFile() | cannot read" << qmfFilePath << ":"
                           << qmfFile->errorString();
        showStatus(QStringLiteral("Dialogs/ftpWhileSendingError"));
        return;
    }
    // The name on the server is the local file name; the file stays open until the upload is
    // confirmed or the dialog is deleted.
    ftpConnection->put(qmfFile, QFileInfo(qmfFilePath).fileName(), ftpProtocol::Binary);

    // The digest is taken while the file is sent, so that it is ready when the file has arrived.
    auto* worker = new handleHashFile_Thread(qmfFilePath);
    // The signal crosses threads and is queued, so handleDigest runs on this dialog's thread.
    connect(worker, &handleHashFile_Thread::digestReady, this, &ftpFileTransfertDialog::handleDigest);
    digestWorker = worker;
    worker->start();
}

void ftpFileTransfertDialog::updateDataTransferProgress(qint64 readBytes, qint64 totalBytes)
{
    // hashFileSent means the first put has arrived, so the companion's progress is not shown and
    // its bar is already gone.
    if (hashFileSent || !progressBar)
        return;
    // No estimate before the first byte: it divides by the bytes sent.
    const qint64 remaining =
        transferTime.isValid()
            ? ftpUploadRules::remainingMilliseconds(transferTime.elapsed(), readBytes, totalBytes)
            : -1;
    remainingTimeLabel->setText(ftpUploadRules::remainingTimeText(remaining, secondsRemainingText));
    const ftpUploadRules::barPosition position = ftpUploadRules::progressBarPosition(readBytes, totalBytes);
    progressBar->setRange(0, position.maximum);
    progressBar->setValue(position.value);
}

void ftpFileTransfertDialog::handleFileTransferSuccess()
{
    delete progressBar;
    progressBar = nullptr;
    delete remainingTimeLabel;
    remainingTimeLabel = nullptr;
    // Set before the companion is put, so the next finished put is taken as the companion.
    hashFileSent = true;
    // Whichever comes last sends the companion: the job's arrival here when the digest is already
    // in, otherwise handleDigest.
    if (digest)
        sendHashFile();
    // else as soon as the digest is there
}

void ftpFileTransfertDialog::handleDigest(const QByteArray& content)
{
    // The worker deletes itself after emitting, so there is nothing left to cancel.
    digestWorker = nullptr;
    // An empty digest is kept as well; writeHashFile then returns no path, and the error is shown.
    digest = content;
    if (hashFileSent)
        sendHashFile();
}

void ftpFileTransfertDialog::sendHashFile()
{
    if (!ftpConnection)
        return; // the user has left
    // In the program's temporary folder: a file of that name in the working directory may be the
    // user's own.
    hashFilePath = ftpUploadRules::writeHashFile(qmfFilePath, tillvaneTempPath, *digest);
    bool opened = false;
    if (!hashFilePath.isEmpty()) {
        hashFile = new QFile(this);
        // A write that failed and an open that failed both end in the same error below.
        opened = nativeFileSystem::openRegularFile(*hashFile, hashFilePath);
    }
    if (!opened) {
        // A job collection without its companion does not count as sent.
        qCDebug(lcManager) << " \n ftpFileTransfertDialog::sendHashFile() | Failed to create hashFile.";
        showStatus(QStringLiteral("Dialogs/ftpWhileSendingError"));
        return;
    }
    // The server name is the same name hashFileName gave the local companion.
    ftpConnection->put(hashFile, ftpUploadRules::hashFileName(qmfFilePath), ftpProtocol::Binary);
}

void ftpFileTransfertDialog::handleFileTransferConfirmSuccess()
{
    showStatus(QStringLiteral("Dialogs/ftpTransferSuccess"));
    // The button keeps its leave slot; only its caption changes.
    dialogButton->setText(QStringLiteral("OK"));
    // The job collection is closed at once; the companion stays open until the destructor.
    if (qmfFile) {
        qmfFile->close();
        delete qmfFile;
        qmfFile = nullptr;
    }
    // The row index given to the constructor, so the receiver knows which row was sent.
    Q_EMIT ftpTransfertSuccess(qmfFileIndex);
}

void ftpFileTransfertDialog::showStatus(const QString& key)
{
    statusLabel->setText(frame.text(key));
}

QLabel* ftpFileTransfertDialog::addReasonsLine(const QString& key, int sceneY, const QString& objectName)
{
    QLabel* line =
        frame.addLine(frame.text(key), sceneY, overlayFrame::blackText(QStringLiteral("12px")), lineHeight);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    return line;
}

void ftpFileTransfertDialog::leave()
{
    // Whatever is under way ends now, not when the window is deleted: no late result of the
    // connection, the fade or the time-out acts on a dialog that the user has left.
    disconnect(frame.fadeAnimation(), &QAbstractAnimation::finished, this,
               &ftpFileTransfertDialog::prepareConnect);
    connectTimer.stop();
    abandonConnection();
    if (digestWorker)
        digestWorker->cancel();
    // The base leave runs last, after every source of late calls has been cut.
    overlayDialog::leave();
}

void ftpFileTransfertDialog::emitClosingSignal()
{
    Q_EMIT willCloseDialog();
}
