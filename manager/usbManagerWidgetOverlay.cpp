// The overlay protocol that every dialog of the manager follows: the blur that the first overlay
// puts on the window and takes away when it closes, and the showing of a dialog over the window.
#include "manager/usbManagerWidget.h"

#include <QGraphicsBlurEffect>

void usbManagerWidget::applyBlur()
{
    if (managerBlur)
        return;
    // Owned by the window once installed; handleDialogWillClose takes it back.
    managerBlur = new QGraphicsBlurEffect;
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

void usbManagerWidget::showOverlay(QWidget* dialog, const QRect& managerGeometry, bool relayHover)
{
    if (relayHover)
        connect(dialog, &QObject::destroyed, this, &usbManagerWidget::forceHoverLeave);
    dialog->setGeometry(managerGeometry);
    dialog->show();
}
