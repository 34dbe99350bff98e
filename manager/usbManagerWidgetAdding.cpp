// Adding files by the file dialog or by dragging them onto the window.
#include "manager/usbManagerWidget.h"

#include <QDebug>

void usbManagerWidget::startDragDropEnterAnim(int side)
{
    dragDirection = side;
}

void usbManagerWidget::startDragDropLeaveAnim() {}

void usbManagerWidget::handleDropData(const QMimeData*) {}

void usbManagerWidget::displaySelectFileDialog() {}
