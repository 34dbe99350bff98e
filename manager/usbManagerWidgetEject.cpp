// Ejecting the stick, and leaving.
#include "manager/usbManagerWidget.h"

void usbManagerWidget::prepareEjectAndLeave(bool leave)
{
    leaveAppAfterEject = leave;
}
