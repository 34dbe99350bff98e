// Ejecting the stick, and leaving: ejectFlow holds the order of the steps; the window lends it
// the question, its watcher, its readers and its way out.
#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"
#include "manager/archives/archiveChains.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "manager/flows/ejectFlow.h"
#include "platform/stickWatcher.h"

#include <QCloseEvent>
#include <QTimer>

#include <utility>

// Whether the window may close is ejectFlow's decision; an ignored close event leaves the window
// open.
void usbManagerWidget::closeEvent(QCloseEvent* event)
{
    if (eject->closeRequested())
        event->accept();
    else
        event->ignore();
}

void usbManagerWidget::handleEjectAndLeave()
{
    eject->ejectAndLeave();
}

void usbManagerWidget::handleLeaveOnly()
{
    eject->leaveOnly();
}

void usbManagerWidget::leaveManager()
{
    eject->leave();
}

void usbManagerWidget::prepareEjectAndLeave(bool leave)
{
    eject->start(leave);
}

void usbManagerWidget::systemWatcherDestroyed()
{
    eject->watcherGone();
}

void usbManagerWidget::startEjectTool()
{
    eject->startEjectTool();
}

void usbManagerWidget::ejectProcessExitCode(int exitCode)
{
    eject->toolEnded(exitCode);
}

// The dialog is placed from the window's geometry. Its willCloseDialog is connected to
// handleDialogWillClose before it is shown, so closing it also ends the blur overlay. The dialog
// is returned so ejectFlow can follow its answer.
ejectUsbDialog* usbManagerWidget::openEjectQuestion()
{
    const QRect managerGeometry = geometry();
    applyBlur();
    auto* dialog = new ejectUsbDialog(managerGeometry);
    connect(dialog, &ejectUsbDialog::willCloseDialog, this, &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
    return dialog;
}

// Stops both kinds of stick readers: the watcher reactions' checks and every archive chain.
void usbManagerWidget::stopStickReaders()
{
    reactions->stopChecks();
    quorix->chains().stopAll();
}

// The watcher is taken out of reactions and handed to the caller, which decides what becomes of
// it.
QObject* usbManagerWidget::takeStickWatcher()
{
    return reactions->takeWatcher();
}

bool usbManagerWidget::stickBusy() const
{
    return stickWritesPending();
}

void usbManagerWidget::showEjectWait()
{
    usbStickWidget->showWaitIndicator(true);
}

void usbManagerWidget::closeWindow()
{
    close();
}

// Nothing is closed here; the signal asks whoever listens to show the stick selection.
void usbManagerWidget::returnToSelection()
{
    Q_EMIT displaySelectUsbWidget();
}
