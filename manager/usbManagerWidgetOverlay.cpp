// The overlay protocol that every dialog of the manager follows, kept by overlayHost.
#include "manager/usbManagerWidget.h"

#include "manager/dialogs/overlayHost.h"

void usbManagerWidget::applyBlur()
{
    overlays->applyBlur();
}

void usbManagerWidget::handleDialogWillClose()
{
    overlays->handleDialogWillClose();
}

void usbManagerWidget::showOverlay(overlayDialog* dialog, bool relayHover)
{
    overlays->showOverlay(dialog, relayHover);
}
