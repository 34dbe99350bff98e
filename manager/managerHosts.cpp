/*
 * Passes the calls of the manager's flows on to the window and its parts. A method either shows a
 * dialog over the window, refreshes part of the window (stick card, captions, buttons, licence
 * label), or hands the call to the part in charge: the watcher reactions, the listing, the Quorix
 * rows, the copies or the conflict handling. The class keeps no state besides the window
 * reference, so each call reaches the window's parts as they are at that moment. Each dialog
 * method applies the blur before showOverlay, and the dialog's close signal goes back to the
 * window.
 */
#include "manager/managerHosts.h"

#include "app/globals.h"
#include "drives/UsbStickWidget.h"
#include "manager/archives/archiveChains.h"
#include "manager/dialogs/deleteFileDialog.h"
#include "manager/dialogs/editConfigurationNameDialog.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "manager/dialogs/fileConflictDialog.h"
#include "manager/dialogs/overlayHost.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "manager/rules/timeSlicedQueue.h"
#include "manager/upload/ftpFileTransfertDialog.h"
#include "manager/usbManagerWidget.h"
#include "platform/stickWatcher.h"
#include "widgets/multiButtonContainer.h"

#include <QLabel>
#include <QTimer>

#include <utility>

// willClose is connected to the window's handleDialogWillClose before the overlay is shown.
// relayHover defaults to true, and only the conflict question passes false.
template <typename Dialog, typename Signal>
void managerHosts::showOverlay(Dialog* dialog, Signal willClose, bool relayHover)
{
    QObject::connect(dialog, willClose, &window, &usbManagerWidget::handleDialogWillClose);
    window.overlays->showOverlay(dialog, relayHover);
}

QWidget* managerHosts::dialogParent()
{
    return &window;
}

QRect managerHosts::managerGeometry() const
{
    return window.geometry();
}

bool managerHosts::overlayShown() const
{
    return window.overlays->isBlurred();
}

void managerHosts::showQuestion(shpOrLocalizedSprayingDialog* dialog)
{
    window.applyBlur();
    showOverlay(dialog, &shpOrLocalizedSprayingDialog::dialogWillClose);
}

void managerHosts::showDeleteQuestion(deleteFileDialog* dialog)
{
    window.applyBlur();
    showOverlay(dialog, &deleteFileDialog::dialogWillClose);
}

void managerHosts::showConflictQuestion(fileConflictDialog* dialog)
{
    window.applyBlur();
    // No button opened it: no hover to reset.
    showOverlay(dialog, &fileConflictDialog::willCloseDialog, false);
}

void managerHosts::showRenameQuestion(editConfigurationNameDialog* dialog)
{
    window.applyBlur();
    showOverlay(dialog, &editConfigurationNameDialog::willCloseDialog);
}

// The new dialog gets the window's geometry. It is returned so that the caller can connect to it
// while the overlay host shows it.
ejectUsbDialog* managerHosts::openEjectQuestion()
{
    const QRect managerGeometry = window.geometry();
    window.applyBlur();
    auto* dialog = new ejectUsbDialog(managerGeometry);
    showOverlay(dialog, &ejectUsbDialog::willCloseDialog);
    return dialog;
}

// Works like openEjectQuestion, but the dialog also gets the record, its row and the window's
// platform member.
ftpFileTransfertDialog* managerHosts::openUploadDialog(const qmfFileInfoStruct& record, int row)
{
    const QRect managerGeometry = window.geometry();
    window.applyBlur();
    auto* dialog = new ftpFileTransfertDialog(record, row, managerGeometry, window.platform);
    showOverlay(dialog, &ftpFileTransfertDialog::willCloseDialog);
    return dialog;
}

void managerHosts::showCopySpinner(bool shown)
{
    window.usbStickWidget->showWaitIndicator(shown);
}

void managerHosts::showEjectWait()
{
    window.usbStickWidget->showWaitIndicator(true);
}

void managerHosts::refreshFreeSpace()
{
    window.usbStickWidget->updateFreeSpace();
}

void managerHosts::watchedFilesChanged()
{
    // Read once for all the files that one turn of the event loop adds.
    window.freeSpaceRefresh->start();
}

void managerHosts::refreshCaption(int tab)
{
    window.updateTabCaption(tab);
}

void managerHosts::highlightNewFiles(int tab)
{
    window.highlightTab(tab);
}

void managerHosts::refreshActionButtons()
{
    window.updateActionButtons();
}

// Empty text removes the label altogether: it is deleted, and the window's pointer is nulled
// through the reference. An existing label gets the new text in place; only when there is none is
// a label created. Its x is the add/delete container's x minus windowWidth plus 100, so a
// container at windowWidth + 20 puts the label at x 120. Its y is windowHeight - 50, and its size
// is 480 by 20.
void managerHosts::showLicenceText(const QString& text)
{
    QLabel*& label = window.licFileLabel;
    if (text.isEmpty()) {
        delete label;
        label = nullptr;
        return;
    }
    if (label) {
        label->setText(text);
        return;
    }
    label = new QLabel(text, &window);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(window.addDeleteButtonContainer->x() - usbManagerWidget::windowWidth + 100,
                       usbManagerWidget::windowHeight - 50, 480, 20);
    label->setStyleSheet(QString::fromLatin1(usbManagerWidget::labelStyleSheet));
    label->show();
}

void managerHosts::licenceAdded()
{
    window.listing->updateLicFileLabel();
}

void managerHosts::closeWindow()
{
    window.close();
}

void managerHosts::returnToSelection()
{
    // Emits the window's own signal, so that its listeners show the stick selection again.
    Q_EMIT window.displaySelectUsbWidget();
}

void managerHosts::watchStickFile(const QString& path)
{
    window.reactions->addFileToSystemWatcher(path);
}

void managerHosts::unwatchStickFile(const QString& path)
{
    window.reactions->removeFileFromSystemWatcher(path);
}

bool managerHosts::watchWhileOnStick(const QString& path)
{
    return window.reactions->watchedWhileOnStick(path);
}

void managerHosts::renamingOnStick()
{
    window.reactions->markJustRenamed();
}

void managerHosts::renameRefused()
{
    window.reactions->forgetRename();
}

void managerHosts::fileVanished(const QString& path)
{
    window.reactions->displayFileChange(path);
}

QObject* managerHosts::takeStickWatcher()
{
    return window.reactions->takeWatcher();
}

void managerHosts::archiveClaimEnded(const QString& stickPath)
{
    window.reactions->claimEnded(stickPath);
}

void managerHosts::addQuorixExport(const QFileInfo& chosen)
{
    window.quorix->addNewQcfFile(chosen);
}

QString managerHosts::freeStickName(const QString& path, const QString& extension)
{
    // A static call; the name search needs nothing of the window.
    return quorixRows::findSuitableName(path, extension);
}

void managerHosts::packageCopied(QObject* queueEntry, const QString& path)
{
    window.addNewQufFile(queueEntry, path);
}

void managerHosts::solvikUpdateRead(const updateFileInfoStruct& info, bool isNew)
{
    window.listing->addNewVrcUpdateInfo(info, isNew);
}

void managerHosts::solvikConfigurationRead(const configurationFileInfoStruct& info, bool isNew)
{
    window.listing->addNewVrcConfigurationInfo(info, isNew);
}

void managerHosts::updateConflict(const QList<updateFileInfoStruct>& pair)
{
    window.conflict->displayFileConflictWindow(pair);
}

void managerHosts::jobCollectionCopied(const qmfFileInfoStruct& info)
{
    window.listing->addNewQmfFileDone(info);
}

// Dose modulation picks ShpTab and its info line; anything else picks LocalizedSprayingTab. The
// row is added first, and only then are the caption and highlight refreshed.
void managerHosts::shapeSetAdded(const QFileInfo& shpFile, bool isDoseModulation)
{
    const int tab = isDoseModulation ? usbManagerWidget::ShpTab : usbManagerWidget::LocalizedSprayingTab;
    if (isDoseModulation)
        window.listing->addDoseModulationInfoLine(shpFile, true);
    else
        window.listing->addLocalizedSprayingInfoLine(shpFile, true);
    refreshCaption(tab);
    highlightNewFiles(tab);
}

void managerHosts::addConfigurationRow(const configurationFileInfoStruct& info, bool isNew)
{
    window.listing->addConfigurationInfoLine(info, isNew);
}

void managerHosts::addUpdateRow(const updateFileInfoStruct& info, bool isNew)
{
    window.listing->addUpdateInfoLine(info, isNew);
}

void managerHosts::appendConfigurationRow(const configurationFileInfoStruct& info, bool isNew)
{
    window.listing->appendVrcConfiguration(info, isNew);
}

void managerHosts::appendUpdateRow(const updateFileInfoStruct& info, bool isNew)
{
    window.listing->appendVrcUpdate(info, isNew);
}

// The configuration worker is chosen only for a folder equal to configuration_globalPath; any
// other folder is taken for the update worker. The rows queue is shared by both. For example, if
// the configuration worker is done but two update rows are still queued, this returns true for the
// configuration folder too.
bool managerHosts::listingUnderWay(const QString& folder) const
{
    const stickListing* listing = window.listing;
    const QPointer<QObject>& worker =
        folder == configuration_globalPath ? listing->configurationWorker() : listing->updateWorker();
    return worker || !listing->rows()->isEmpty();
}

void managerHosts::queueRow(std::function<void()> row)
{
    window.listing->rows()->post(std::move(row));
}

void managerHosts::takeUpArchive(const QString& path, bool isPackage)
{
    window.quorix->startNewArchive(path, isPackage);
}

bool managerHosts::archiveInChain(const QString& stickPath) const
{
    return window.quorix->chains().isRunning(stickPath);
}

// A null quorix counts as no chains running.
bool managerHosts::archiveChainsRunning() const
{
    return window.quorix && window.quorix->chains().count() > 0;
}

bool managerHosts::stickBusy() const
{
    return window.stickWritesPending();
}

// Checks are stopped first, because a check that comes back hands its archives to startNewArchive,
// which would start chains after stopAll.
void managerHosts::stopStickReaders()
{
    window.reactions->stopChecks();
    window.quorix->chains().stopAll();
}

void managerHosts::countStickWriter(QObject* worker)
{
    window.copies->trackStickWriter(worker);
}

// copy is given a stop predicate and returns a path, and done receives that path. Both are moved
// into the copy queue.
void managerHosts::copyToStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                               std::function<void(const QString& copied)> done)
{
    window.copies->copyOnStick(std::move(copy), std::move(done));
}

void managerHosts::queueEntryDone(QObject* queueEntry)
{
    window.copyThreadDestroyed(queueEntry);
}

void managerHosts::stickWriteEnded()
{
    window.copies->checkWritesFinished();
}
