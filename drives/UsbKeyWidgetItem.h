#pragma once

#include "app/XML_Thread.h"
#include "drives/usbDriveInfoStruct.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>

class QEnterEvent;
class volumeService;

// A clickable card for one removable drive on the selection screen: icon, caption, space text
// and a usage gauge. A click that ends on the card reports the card's index.
class UsbKeyWidgetItem : public QWidget
{
    Q_OBJECT
public:
    UsbKeyWidgetItem(const usbDriveInfoStruct& drive, int index, int x, int y, QWidget* parent);
    // The drive's device name is asked of volumes.
    UsbKeyWidgetItem(const usbDriveInfoStruct& drive, int index, int x, int y, const volumeService& volumes,
                     QWidget* parent);
    ~UsbKeyWidgetItem() override;

    int index() const { return driveIndex; }
    QString captionText() const { return caption; }
    QString spaceText() const { return space; }
    double freeRatio() const { return ratio; }
    QString iconPath() const { return iconFile; }
    QString gaugePath() const { return gaugeFile; }
    bool isPressed() const { return pressed; }
    bool isHovered() const { return hovered; }

Q_SIGNALS:
    void released(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    XML_Thread xmlReader;
    int itemWidth;
    int itemHeight;
    int itemX;
    int itemY;
    bool hovered;
    bool pressed;
    QFont nameFont;
    QFont detailFont;
    QString caption;
    QString space;
    double ratio;
    QString iconFile;
    QPixmap icon;
    QString gaugeFile;
    QPixmap gauge;
    int driveIndex;
};
