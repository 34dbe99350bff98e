#pragma once

#include "app/XML_Thread.h"

#include <QLinearGradient>
#include <QWidget>

class QLabel;
class QMimeData;
class circleButtonContainer;
class usbMemoryWidget;
class usbStickNameEdit;
class waitItemContainer;

// The band across the top of the manager that stands for the chosen stick.
class UsbStickWidget : public QWidget
{
    Q_OBJECT
public:
    UsbStickWidget(int x, int y, QWidget* parent);

    void updateFreeSpace();
    void showWaitIndicator(bool show);
    QString getVolumeName();

    // The label the editor's text becomes: simplified, without the characters a FAT label may not
    // hold, upper case, 11 characters at most, without a blank at either end.
    static QString formatVolumeName(const QString& typed);

    usbMemoryWidget* memoryWidget() const { return memory; }
    usbStickNameEdit* nameEdit() const { return nameEditor; }
    circleButtonContainer* ejectButtonContainer() const { return ejectContainer; }
    waitItemContainer* waitContainer() const { return waitContainerItem; }

Q_SIGNALS:
    void ejectUsbDeviceAndLeave(bool leave);
    void enterViewEvent(int side);
    void leaveViewEvent();
    void dropViewEvent(const QMimeData* data);

public Q_SLOTS:
    void setVolumeName();
    void ejectUsbRequest();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    XML_Thread xmlData;
    usbMemoryWidget* memory;
    QLabel* caption;
    usbStickNameEdit* nameEditor;
    circleButtonContainer* ejectContainer;
    int cardWidth;
    int cardHeight;
    QLinearGradient backgroundGradient;
    waitItemContainer* waitContainerItem;
};
