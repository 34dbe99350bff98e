#pragma once

#include "app/XML_Thread.h"
#include "drives/driveSpace.h"
#include "drives/usbDriveInfoStruct.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QTimer;
class UsbKeyWidgetItem;
class volumeService;

// The first screen: one card per removable drive, kept up to date by a poll once a second. A click
// on a card that is still plugged in fills the selection globals and asks for the next step.
//
// A drive is read on its own lane (platform/volumeLane): one that does not answer within the lane's
// wait is left out, and gets its card once its reading comes.
class usbDriveSelectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit usbDriveSelectWidget(QWidget* parent = nullptr);
    // The drives, their labels and space are asked of volumes, which must outlive the screen's
    // readings.
    explicit usbDriveSelectWidget(const volumeService& volumes, QWidget* parent = nullptr);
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
    // These two touch the drive's volume, on the thread of their caller.
    QString getDriveName(QString& tdrive);
    bool getFreeTotalSpace(QString sDirPath, int& TotalDriveSpace_MB, int& AvailableSpace_MB);
    void addUsbKeyItemUI();
    void currentUsbDriveIndexChanged(int newDriveIndex);

private:
    // What a drive's lane reads of it for its card.
    struct driveReading
    {
        bool removable = false;
        std::optional<QString> label;
        bool hasSprayerFolder = false;
        std::optional<driveSpace::figures> space;
    };
    static driveReading readDrive(const volumeService& volumes, const QString& root);
    // The records and cards of the drives read so far, in the order of the last drive list.
    void showDrives();

    XML_Thread xmlReader;
    const volumeService& volumes;
    int widgetWidth;
    int widgetHeight;
    QStringList lastDriveRoots;
    QHash<QString, driveReading> readings; // by root, since the last rebuild began
    bool readingDrives = false;
    QList<usbDriveInfoStruct> usbDrives;
    QList<UsbKeyWidgetItem*> usbKeyItems;
    QLabel* captionLabel;
    QFrame* separatorLine;
    QString captionStyle;
    QLabel* versionLabel;
    QTimer* pollTimer;
};
