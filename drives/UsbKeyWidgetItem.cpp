/*
 * Builds a fixed-size card for one drive. The caption, space text, free ratio and pictures are
 * worked out once in the constructor; after that the card only repaints as the mouse state
 * changes. A press sets pressed, a move outside the frame clears it, and a release while still
 * pressed emits released with the card's index. paintEvent picks the frame colours by the pressed
 * state first, then the hovered state, then draws the icon, the texts and the gauge.
 */
#include "drives/UsbKeyWidgetItem.h"

#include "app/logCategories.h"
#include "app/resourceImage.h"
#include "drives/driveSpace.h"
#include "platform/volumeService.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

// Uses the system's volume service to ask for the device name.
UsbKeyWidgetItem::UsbKeyWidgetItem(const usbDriveInfoStruct& drive, int index, int x, int y, QWidget* parent)
    : UsbKeyWidgetItem(drive, index, x, y, volumeService::instance(), parent)
{
}

UsbKeyWidgetItem::UsbKeyWidgetItem(const usbDriveInfoStruct& drive, int index, int x, int y,
                                   const volumeService& volumes, QWidget* parent)
    : QWidget(parent), itemWidth(252), itemHeight(52), itemX(x), itemY(y), hovered(false), pressed(false),
      ratio(0.0), driveIndex(index)
{
    qCDebug(lcDrives) << " \n UsbKeyWidgetItem::UsbKeyWidgetItem() | CONSTRUCTOR | index :" << index;

    // The user knows a stick by its device ("sdb1"), not by its mount path.
    caption =
        drive.driveName + QStringLiteral(" (") + volumes.deviceName(drive.drivePath) + QStringLiteral(")");
    // Any slash in the label or the device name is dropped, so "/dev/sdb1" would show as
    // "devsdb1".
    caption.remove(QLatin1Char('/'));
    // Example: 512 MB free of 2048 gives "512 Mo", then the catalogue's freeOn text, then "2 Go".
    space = driveSpace::sizeText(drive.availableSpace_MB) +
            xmlReader.getUIText(QStringLiteral("Dialogs/freeOn")) +
            driveSpace::sizeText(drive.totalDriveSpace_MB);

    // A total of 0 MB gives a ratio that is not a number.
    ratio = driveSpace::freeRatio(drive.availableSpace_MB, drive.totalDriveSpace_MB);
    qCDebug(lcDrives) << " \n UsbKeyWidgetItem::UsbKeyWidgetItem() | freeSpaceCoef :" << ratio;

    // A drive holding a sprayer folder gets its own icon.
    iconFile = drive.hasSprayerFolder ? QStringLiteral(":/images/UsbItemIcon_Vantor.png")
                                      : QStringLiteral(":/images/UsbItemIcon.png");
    icon = resourcePixmap(iconFile);
    // Below a tenth free, the gauge is filled with the full-drive picture.
    gaugeFile = driveSpace::gaugePicture(ratio);
    gauge = resourcePixmap(gaugeFile);

    nameFont = QApplication::font();
    nameFont.setPixelSize(12);
    detailFont = QApplication::font();
    detailFont.setPixelSize(11);
    // Width and height are fixed at 252 by 52; x and y are relative to the parent.
    setGeometry(itemX, itemY, itemWidth, itemHeight);
}

UsbKeyWidgetItem::~UsbKeyWidgetItem()
{
    qCDebug(lcDrives) << " \n UsbKeyWidgetItem::~UsbKeyWidgetItem() | DESTRUCTOR | index :" << driveIndex;
}

void UsbKeyWidgetItem::mousePressEvent(QMouseEvent*)
{
    pressed = true;
    update();
}

void UsbKeyWidgetItem::mouseReleaseEvent(QMouseEvent*)
{
    // A release without a press on this card, or after a move off it, reports nothing.
    if (!pressed)
        return;
    pressed = false;
    update();
    Q_EMIT released(driveIndex);
}

// Only delivered while a button is held: dragging off the card cancels the click.
void UsbKeyWidgetItem::mouseMoveEvent(QMouseEvent* event)
{
    // The test area is the 250 by 50 frame, not the whole 252 by 52 widget.
    if (!QRect(0, 0, 250, 50).contains(event->position().toPoint())) {
        pressed = false;
        hovered = false;
        update();
    }
}

void UsbKeyWidgetItem::enterEvent(QEnterEvent*)
{
    hovered = true;
    update();
}

void UsbKeyWidgetItem::leaveEvent(QEvent*)
{
    hovered = false;
    update();
}

void UsbKeyWidgetItem::paintEvent(QPaintEvent*)
{
    const int w = itemWidth;
    const int h = itemHeight;
    QPainter painter(this);

    // Pressed wins over hovered. The idle frame is a faint grey outline with no fill.
    if (pressed) {
        painter.setPen(QColor(0, 100, 250, 120));
        painter.setBrush(QColor(0, 100, 250, 30));
    } else if (hovered) {
        painter.setPen(QColor(0, 100, 250, 50));
        painter.setBrush(QColor(0, 100, 250, 15));
    } else {
        painter.setPen(QColor(50, 50, 50, 15));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRoundedRect(QRect(1, 1, 250, 50), 3, 3);

    painter.setBrush(Qt::NoBrush);
    if (!icon.isNull())
        painter.drawPixmap(QRect(1, 1, 50, 50), icon);

    painter.setPen(Qt::black);
    painter.setFont(nameFont);
    painter.drawText(QRect(60, 2, w - 65, 15), Qt::AlignLeft | Qt::AlignVCenter, caption);

    painter.setPen(QColor(80, 80, 80, 255));
    painter.setFont(detailFont);
    painter.drawText(QRect(60, h - 20, w - 65, 20), Qt::AlignLeft | Qt::AlignVCenter, space);

    painter.setPen(QColor(180, 180, 180, 220));
    painter.drawRoundedRect(QRect(60, 20, w - 80, 12), 1, 1);

    // An unknown ratio (total 0 MB) or an empty drive leaves the gauge empty.
    const int bar = driveSpace::usedBarWidth(ratio, w - 80);
    // Example: 25% free on a 172 px gauge (252 - 80) gives 0.75 × 172 - 1 = 128 px. The bar is
    // drawn one pixel inside the outline.
    if (bar > 0 && !gauge.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(gauge));
        painter.drawRoundedRect(QRect(61, 21, bar, 11), 1, 1);
    }
}
