#pragma once

#include <QWidget>

// Placeholder until the drive selection screen lands.
class usbDriveSelectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit usbDriveSelectWidget(QWidget* parent = nullptr);

Q_SIGNALS:
    void nextStep();
};
