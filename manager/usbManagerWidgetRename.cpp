// Renaming the selected configuration.
#include "manager/usbManagerWidget.h"

void usbManagerWidget::editConfigurationName() {}
