// Deleting the selected file: fileDeletion holds the steps; the window shows its question.
#include "manager/usbManagerWidget.h"

#include "manager/dialogs/deleteFileDialog.h"

QRect usbManagerWidget::managerGeometry() const
{
    return geometry();
}

void usbManagerWidget::showDeleteQuestion(deleteFileDialog* dialog)
{
    applyBlur();
    connect(dialog, &deleteFileDialog::dialogWillClose, this, &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
}
