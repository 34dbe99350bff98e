/*
 * Draws a drive card's icon, a free-space gauge and one line of text, repainting whenever a setter
 * changes what it shows. setSpace turns the two megabyte figures into a ratio, a gauge picture and
 * a text through driveSpace, and paintEvent reads only those stored results. While busy the icon
 * is left out, and while not answering the text line shows the stick-not-answering text in place
 * of the space text.
 */
#include "drives/usbMemoryWidget.h"

#include "drives/driveSpace.h"

#include <QPainter>

usbMemoryWidget::usbMemoryWidget(QWidget* parent)
    : QWidget(parent), gaugeRect(20, 10, 400, 50), freeRatio(0.0), busy(false)
{
    freeOnText = xmlData.getUIText(QStringLiteral("Dialogs/freeOn"));
    notAnsweringText = xmlData.getUIText(QStringLiteral("Dialogs/stickNotAnswering"));
    textFont = font();
    textFont.setPixelSize(11);
    // The widget takes the gauge rectangle as its own geometry: placed at (20, 10), sized 400 by
    // 50.
    setGeometry(gaugeRect);
}

void usbMemoryWidget::setSpace(int availableSpace_MB, int totalDriveSpace_MB)
{
    freeRatio = driveSpace::freeRatio(availableSpace_MB, totalDriveSpace_MB);
    gaugePicturePath = driveSpace::gaugePicture(freeRatio);
    gaugePicture = QPixmap(gaugePicturePath);
    spaceText =
        driveSpace::sizeText(availableSpace_MB) + freeOnText + driveSpace::sizeText(totalDriveSpace_MB);
    update();
}

void usbMemoryWidget::setBusy(bool isBusy)
{
    busy = isBusy;
    update();
}

void usbMemoryWidget::setNotAnswering(bool isNotAnswering)
{
    notAnswering = isNotAnswering;
    update();
}

void usbMemoryWidget::paintEvent(QPaintEvent*)
{
    // The gauge track starts right of the 50-pixel icon, at x 60; with the width of 400 it spans
    // 330 pixels.
    const int g = gaugeRect.width() - 70;
    QPainter painter(this);
    if (!busy)
        painter.drawPixmap(QRect(0, 0, 50, 50), QPixmap(QStringLiteral(":/images/UsbItemIcon_Vantor.png")));

    painter.setPen(QColor(180, 180, 180, 220));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRect(60, 10, g, 12), 1, 1);

    const int bar = driveSpace::usedBarWidth(freeRatio, g);
    // The filled bar sits one pixel inside the outline and is skipped when it has no width or its
    // picture failed to load.
    if (bar > 0 && !gaugePicture.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(gaugePicture));
        painter.drawRoundedRect(QRect(61, 11, bar, 11), 1, 1);
    }

    painter.setPen(QColor(80, 80, 80, 255));
    painter.setFont(textFont);
    painter.drawText(QRect(60, 30, 160, 15), Qt::AlignLeft | Qt::AlignVCenter, getShownText());
}
