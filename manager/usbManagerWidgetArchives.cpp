// What the Quorix rows lend of the window; their steps and chains are in quorixRows.
#include "manager/usbManagerWidget.h"

void usbManagerWidget::queueEntryDone(QObject* queueEntry)
{
    copyThreadDestroyed(queueEntry);
}
