#include "manager/dialogs/overlayHost.h"

#include "manager/dialogs/overlayBlurEffect.h"
#include "manager/dialogs/overlayDialog.h"

overlayHost::overlayHost(QWidget* coveredWindow) : QObject(coveredWindow), covered(coveredWindow) {}

void overlayHost::applyBlur()
{
    if (managerBlur)
        return;
    // Owned by the window once installed; handleDialogWillClose takes it back. It leaves the
    // overlays, children of the window, sharp.
    managerBlur = new overlayBlurEffect(covered);
    managerBlur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    managerBlur->setBlurRadius(8.0);
    covered->setGraphicsEffect(managerBlur);
}

void overlayHost::handleDialogWillClose()
{
    if (!managerBlur)
        return;
    // setGraphicsEffect deletes the effect it replaces.
    covered->setGraphicsEffect(nullptr);
    managerBlur = nullptr;
    covered->update();
}

void overlayHost::showOverlay(overlayDialog* dialog, bool relayHover)
{
    if (relayHover)
        connect(dialog, &QObject::destroyed, this, &overlayHost::overlayGone);
    dialog->showOver(covered);
}
