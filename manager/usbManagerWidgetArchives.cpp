// What the Quorix rows lend of the window; their steps and chains are in quorixRows.
#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"

void usbManagerWidget::refreshFreeSpace()
{
    usbStickWidget->updateFreeSpace();
}

void usbManagerWidget::queueEntryDone(QObject* queueEntry)
{
    if (queueEntry == pendingQufThread)
        pendingQufThread = nullptr;
    copyThreadDestroyed(queueEntry);
}
