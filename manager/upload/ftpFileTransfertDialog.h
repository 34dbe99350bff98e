#pragma once

#include "manager/dialogs/overlayDialog.h"
#include "platform/ftpSettings.h"
#include "platform/platformServices.h"
#include "workers/qmfFileInfoStruct.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <optional>

class QFile;
class QLabel;
class QProgressBar;
class QPushButton;
class ftpChannel;
class handleHashFile_Thread;

// Sends one job collection to the FTP server, then its ".hash" companion (the SHA-1 of its
// content), and reports success only once both have arrived. The connection starts when the
// fade-in has ended; every failure ends in a text, and the single button (Cancel, "OK" after
// success) closes the dialog, cutting at once whatever is still under way.
class ftpFileTransfertDialog : public overlayDialog
{
    Q_OBJECT
public:
    // parent is not used: built alone, the dialog is a window of its own (overlayDialog).
    ftpFileTransfertDialog(const qmfFileInfoStruct& info, int rowIndex, const QRect& managerGeometry,
                           QWidget* parent = nullptr);
    // The connection is made by the set.
    ftpFileTransfertDialog(const qmfFileInfoStruct& info, int rowIndex, const QRect& managerGeometry,
                           const platformServices& services, QWidget* parent = nullptr);
    ~ftpFileTransfertDialog() override;

Q_SIGNALS:
    // Both files are on the server; the row index given to the constructor.
    void ftpTransfertSuccess(int qmfFileIndex);
    void willCloseDialog();

public Q_SLOTS:
    // Connects when there is no connection yet, else abandons the one there is.
    void prepareConnect();
    void uploadFile();
    void handleFileTransferSuccess();
    void handleFileTransferConfirmSuccess();
    void handleConnectTimeout();
    void connectToFtp();
    void ftpCommandFinished(int commandId, bool error);
    void updateDataTransferProgress(qint64 readBytes, qint64 totalBytes);
    void leave() override;

protected:
    void emitClosingSignal() override;

private:
    void showStatus(const QString& key);
    QLabel* addReasonsLine(const QString& key, int sceneY, const QString& objectName);
    void abandonConnection();
    void handleDigest(const QByteArray& content);
    void sendHashFile();

    QString qmfFilePath;
    int qmfFileIndex;
    QLabel* statusLabel;
    QLabel* loginErrorReasonsLabel;
    QPushButton* dialogButton;
    platformServices::ftpMaker makeFtp;
    ftpChannel* ftpConnection;
    QFile* qmfFile;
    QFile* hashFile;
    QProgressBar* progressBar;
    bool hashFileSent;
    QTimer connectTimer;
    QElapsedTimer transferTime;
    QLabel* remainingTimeLabel;
    QString secondsRemainingText;
    bool uploadStarted;

    ftpSettings settings;
    // The digest is taken while the job collection is sent, off this thread; empty when the file
    // could not be read.
    QPointer<handleHashFile_Thread> digestWorker;
    std::optional<QByteArray> digest;
    QString hashFilePath; // the local companion in the temporary folder, once written
};
