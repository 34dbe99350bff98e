// Adding files by the file dialog or by dragging them onto the window.
#include "manager/usbManagerWidget.h"

#include <QDebug>

void usbManagerWidget::startDragDropEnterAnim(int side)
{
    dragSide = side;
}

void usbManagerWidget::startDragDropLeaveAnim() {}

void usbManagerWidget::handleDropData(const QMimeData*) {}

void usbManagerWidget::displaySelectFileDialog() {}

// The copy queue's step: an entry leaves it (a job collection's worker when it is destroyed, an
// update package when its unpacking chain has ended). The queue itself comes with adding files.
void usbManagerWidget::copyThreadDestroyed(QObject* thread)
{
    qDebug() << " \n usbManagerWidget::copyThreadDestroyed() | thread :" << thread;
}
