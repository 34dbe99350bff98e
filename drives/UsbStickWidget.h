#pragma once

#include "app/XML_Thread.h"

#include <QLinearGradient>
#include <QWidget>

#include <optional>

class QLabel;
class QMimeData;
class circleButtonContainer;
class usbMemoryWidget;
class usbStickNameEdit;
class volumeLane;
class volumeService;
class waitItemContainer;

// The band across the top of the manager that stands for the chosen stick. Its space and label
// reads run on the stick's lane (platform/volumeLane): a prompt answer shows at once, a late one
// when it comes, and a stick that does not answer says so on the gauge.
class UsbStickWidget : public QWidget
{
    Q_OBJECT
public:
    UsbStickWidget(int x, int y, QWidget* parent);
    // The stick's space and label are read and set through volumes, which must outlive the card's
    // readings.
    UsbStickWidget(int x, int y, volumeService& volumes, QWidget* parent);

    void updateFreeSpace();
    // The spinner shows while the manager asks for it or a label is being set; neither takes the
    // other's away.
    void showWaitIndicator(bool show);
    // The label read within the lane's wait, else "Disque amovible" as for an unreadable one.
    QString getVolumeName();
    bool isSettingVolumeName() const { return settingName; }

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
    void updateWaitIndicator();
    static QString shownLabel(const std::optional<QString>& label);

    XML_Thread xmlData;
    volumeService& volumes;
    volumeLane* lane;
    usbMemoryWidget* memory;
    QLabel* caption;
    usbStickNameEdit* nameEditor;
    circleButtonContainer* ejectContainer;
    int cardWidth;
    int cardHeight;
    QLinearGradient backgroundGradient;
    waitItemContainer* waitContainerItem;
    bool managerWaits = false;
    bool settingName = false;
    bool spaceReading = false;
    bool spaceAskedAgain = false;
};
