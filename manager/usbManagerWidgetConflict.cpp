// The update-file conflict: updateConflictFlow holds the steps; the window shows its question and
// lends it the update tab's caption, the action buttons and the stick-writer count.
#include "manager/usbManagerWidget.h"

#include "manager/dialogs/fileConflictDialog.h"

void usbManagerWidget::showConflictQuestion(fileConflictDialog* dialog)
{
    applyBlur();
    connect(dialog, &fileConflictDialog::willCloseDialog, this, &usbManagerWidget::handleDialogWillClose);
    // No button opened it: no hover to reset.
    showOverlay(dialog, false);
}

void usbManagerWidget::refreshActionButtons()
{
    updateActionButtons();
}

void usbManagerWidget::countStickWriter(QObject* worker)
{
    trackStickWriter(worker);
}

void usbManagerWidget::updateAdded(const updateFileInfoStruct& info, bool isNew)
{
    addNewVrcUpdateInfo(info, isNew);
}
