// Deleting the selected file after the overlay's question.
#include "manager/usbManagerWidget.h"

void usbManagerWidget::deleteButtonPressed() {}
