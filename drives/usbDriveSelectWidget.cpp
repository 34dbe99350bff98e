#include "drives/usbDriveSelectWidget.h"

usbDriveSelectWidget::usbDriveSelectWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(600, 280);
}
