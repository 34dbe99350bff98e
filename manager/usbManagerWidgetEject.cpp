// Ejecting the stick, and leaving. A close request asks first; the stick card's eject button
// ejects at once and comes back to the drive selection. The eject stops the watcher and the
// archive chains, waits for whatever still writes the stick, runs the eject tool and, when it
// ends, leaves.
#include "manager/usbManagerWidget.h"

#include "app/customProcess.h"
#include "app/globals.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/archiveChains.h"
#include "manager/ejectUsbDialog.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "platform/tempTools.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QTimer>

#include <utility>

namespace {
// On this system the drive "letter" is the stick's mount path, given without its closing "/".
QString ejectDriveLetter()
{
    QString letter = selectedUsbDrivePath;
    letter.remove(QStringLiteral(":/"));
    return QDir::cleanPath(letter);
}
} // namespace

void usbManagerWidget::closeEvent(QCloseEvent* event)
{
    if (leaving) {
        event->accept();
        return;
    }
    event->ignore();
    // One question at a time, and none once the eject has begun: its end closes the window.
    if (ejecting || ejectDialog)
        return;

    const QRect managerGeometry = geometry();
    applyBlur();
    ejectDialog = new ejectUsbDialog(managerGeometry);
    connect(ejectDialog, &ejectUsbDialog::yes, this, &usbManagerWidget::handleEjectAndLeave);
    connect(ejectDialog, &ejectUsbDialog::no, this, &usbManagerWidget::handleLeaveOnly);
    connect(ejectDialog, &ejectUsbDialog::willCloseDialog, this, &usbManagerWidget::handleDialogWillClose);
    connect(ejectDialog, &QObject::destroyed, this, [this] { ejectDialog = nullptr; });
    showOverlay(ejectDialog);
}

void usbManagerWidget::handleEjectAndLeave()
{
    // Closed without its closing signal: the window stays blurred until it goes.
    if (ejectDialog)
        ejectDialog->close();
    prepareEjectAndLeave(true);
}

void usbManagerWidget::handleLeaveOnly()
{
    if (ejectDialog)
        ejectDialog->close();
    leaveManager();
}

void usbManagerWidget::leaveManager()
{
    // Closed rather than deleted, so that the application sees its last window go and ends.
    leaving = true;
    close();
}

void usbManagerWidget::prepareEjectAndLeave(bool leave)
{
    qDebug() << " \n usbManagerWidget::prepareEjectAndLeave() | leaveApp :" << leave;
    if (ejecting) {
        qDebug() << " an eject is already under way: request ignored";
        return;
    }
    leaveAppAfterEject = leave;
    ejecting = true;

    // Nothing found on the stick from here on starts new work there.
    directoryChangeTimer->stop();
    changedDirectories.clear();
    recheckAfterTaker.clear();
    // The archive chains only read the stick, for rows that the eject ends anyway (a package's
    // copy is complete before its chain starts): they are stopped rather than waited for, and the
    // eject waits only until their archivers have gone.
    quorixChains->stopAll();

    // Null before the deletion, whose destroyed() runs systemWatcherDestroyed at once: nothing
    // reached from there may find the watcher being deleted.
    stickWatcher* watcherToDelete = std::exchange(systemWatcher, nullptr);
    if (!watcherToDelete) {
        systemWatcherDestroyed();
        return;
    }
    connect(watcherToDelete, &QObject::destroyed, this, &usbManagerWidget::systemWatcherDestroyed);
    delete watcherToDelete;
}

void usbManagerWidget::systemWatcherDestroyed()
{
    qDebug() << " \n systemWatcher destroyed, will disconnect usb now ...";
    if (!stickWritesPending()) {
        startEjectTool();
        return;
    }
    // Unmounting now would cut a file half written.
    qDebug() << " the stick is still being written: the eject waits for the end";
    usbStickWidget->showWaitIndicator(true);
    connect(this, &usbManagerWidget::stickWritesFinished, this, &usbManagerWidget::startEjectTool,
            Qt::SingleShotConnection);
}

void usbManagerWidget::startEjectTool()
{
    const QString program = tillvaneTempPath + tempTools::ejectToolName();
    const QStringList arguments{QStringLiteral("/REMOVELETTER"), ejectDriveLetter()};
    const QString command = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    qDebug() << " ejectUsb CMD :" << command;

    usbStickWidget->showWaitIndicator(true);
    // A child of the manager: a tool that never starts leaves nothing behind once the manager goes.
    auto* process = new customProcess(program, arguments, command, false, false, this);
    connect(process, &customProcess::processExitCode, this, &usbManagerWidget::ejectProcessExitCode);
    connect(process, &customProcess::processErrorCode, this,
            [this, process, program](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                // No end will be reported: leave as after the tool's end rather than stay without a way out.
                const bool missing =
                    nativeFileSystem::fileStatus(program).kind == nativeFileSystem::EntryKind::Missing;
                qDebug() << " \n usbManagerWidget::startEjectTool() | cannot start the eject tool" << program
                         << (missing ? "(missing)" : "(not runnable)") << ": the stick is left mounted";
                process->deleteLater();
                ejectProcessExitCode(-1);
            });
}

void usbManagerWidget::ejectProcessExitCode(int exitCode)
{
    qDebug() << " \n usbManagerWidget::ejectProcessExitCode() | exitCode :" << exitCode;
    if (leaveAppAfterEject)
        leaveManager();
    else
        Q_EMIT displaySelectUsbWidget();
}
