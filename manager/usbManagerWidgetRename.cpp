// Renaming the selected configuration: configurationRename holds the steps; the window shows its
// dialog and lends it the watcher's bookkeeping.
#include "manager/usbManagerWidget.h"

#include "manager/dialogs/editConfigurationNameDialog.h"

void usbManagerWidget::showRenameQuestion(editConfigurationNameDialog* dialog)
{
    applyBlur();
    connect(dialog, &editConfigurationNameDialog::willCloseDialog, this,
            &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
}

void usbManagerWidget::renameRefused()
{
    reactions->forgetRename();
}

void usbManagerWidget::fileVanished(const QString& path)
{
    displayFileChange(path);
}
