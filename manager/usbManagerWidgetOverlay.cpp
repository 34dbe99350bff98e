// The overlay protocol that every dialog of the manager follows: the blur that the first overlay
// puts on the window and takes away when it closes, and the showing of a dialog over the window.
#include "manager/usbManagerWidget.h"

#include "manager/overlayBlurEffect.h"
#include "manager/overlayDialog.h"

void usbManagerWidget::applyBlur()
{
    if (managerBlur)
        return;
    // Owned by the window once installed; handleDialogWillClose takes it back. It leaves the
    // overlays, children of the window, sharp.
    managerBlur = new overlayBlurEffect(this);
    managerBlur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    managerBlur->setBlurRadius(8.0);
    setGraphicsEffect(managerBlur);
}

void usbManagerWidget::handleDialogWillClose()
{
    if (!managerBlur)
        return;
    // setGraphicsEffect deletes the effect it replaces.
    setGraphicsEffect(nullptr);
    managerBlur = nullptr;
    update();
}

void usbManagerWidget::showOverlay(overlayDialog* dialog, bool relayHover)
{
    if (relayHover)
        connect(dialog, &QObject::destroyed, this, &usbManagerWidget::forceHoverLeave);
    dialog->showOver(this);
}
