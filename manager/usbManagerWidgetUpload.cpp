// Sending the selected job collection by FTP.
#include "manager/usbManagerWidget.h"

void usbManagerWidget::openTransfertQmfFileWindow() {}
