#pragma once

#include "app/XML_Thread.h"
#include "drives/usbDriveInfoStruct.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;
class UsbKeyWidgetItem;

// The first screen: one card per removable drive, kept up to date by a poll once a second. A click
// on a card that is still plugged in fills the selection globals and asks for the next step.
class usbDriveSelectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit usbDriveSelectWidget(QWidget* parent = nullptr);
    ~usbDriveSelectWidget() override;

    const QList<usbDriveInfoStruct>& drives() const { return usbDrives; }
    // Index i shows drive i.
    const QList<UsbKeyWidgetItem*>& cards() const { return usbKeyItems; }
    QString captionText() const;

Q_SIGNALS:
    void nextStep();

public Q_SLOTS:
    void getDriveListUpdate();
    void refreshUsbDriveList();
    QString getDriveName(QString& tdrive);
    bool getFreeTotalSpace(QString sDirPath, int& TotalDriveSpace_MB, int& AvailableSpace_MB);
    void addUsbKeyItemUI();
    void currentUsbDriveIndexChanged(int newDriveIndex);

private:
    XML_Thread xmlReader;
    int widgetWidth;
    int widgetHeight;
    QStringList lastDriveRoots;
    QList<usbDriveInfoStruct> usbDrives;
    QList<UsbKeyWidgetItem*> usbKeyItems;
    QLabel* captionLabel;
    QFrame* separatorLine;
    QString captionStyle;
    QLabel* versionLabel;
    QTimer* pollTimer;
};
