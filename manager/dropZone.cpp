/*
 * Drives a window's drag feedback through one posY animation. The drag handlers accept the event
 * and start a slide, either towards the side of entry or back to 0. Each animated write of posY
 * emits the step since the previous write and repaints the window. paint then derives the zone's
 * opacity and the window's background tint from how far the slide has gone.
 */
#include "manager/dropZone.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

// The zone rectangle is fixed in window coordinates. The animation is parented to the window
// rather than to this object, and the palette is copied once here.
dropZone::dropZone(QWidget* coveredWindow, const QString& message)
    : QObject(coveredWindow), covered(coveredWindow),
      posYAnimation(new QPropertyAnimation(this, "posY", coveredWindow)), dropZoneRect(110, 81, 660, 487),
      dropMessage(message), dropZonePalette(coveredWindow->palette()), dropZoneColour(40, 100, 255, 255)
{
    posYAnimation->setDuration(500);
    posYAnimation->setEasingCurve(QEasingCurve::InOutQuint);
    dropMessageFont.setPointSize(19);
}

dropZone::~dropZone()
{
    // If the window already deleted the animation, the QPointer is null and this delete does
    // nothing.
    delete posYAnimation;
}

void dropZone::setPosY(qreal value)
{
    // With writes of 37.8 and then 90.2, posY becomes 37 and then 90, and slid emits 37 and then
    // 53. lastPosY must be updated after the emit.
    posY = int(value);
    Q_EMIT slid(posY - lastPosY);
    covered->update();
    lastPosY = posY;
}

// Both slides start from where the content stands, so a quick in and out reverses smoothly.
void dropZone::startDragDropEnterAnim(int side)
{
    dragDirection = side;
    posYAnimation->stop();
    posYAnimation->setStartValue(qreal(posY));
    // In a window 880 wide, a drag entering on the right slides to 880 and one entering on the
    // left slides to -880.
    posYAnimation->setEndValue(qreal(covered->width() * dragDirection));
    posYAnimation->start();
}

void dropZone::startDragDropLeaveAnim()
{
    posYAnimation->stop();
    posYAnimation->setStartValue(qreal(posY));
    posYAnimation->setEndValue(0.0);
    posYAnimation->start();
}

void dropZone::dragEntered(QDragEnterEvent* event)
{
    event->acceptProposedAction();
    // A drag entering exactly at half the width counts as the left side (-1).
    startDragDropEnterAnim(event->position().toPoint().x() > covered->width() / 2 ? 1 : -1);
}

void dropZone::dragMoved(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void dropZone::dragLeft(QDragLeaveEvent* event)
{
    event->accept();
    startDragDropLeaveAnim();
}

void dropZone::dropped(QDropEvent* event)
{
    event->acceptProposedAction();
    startDragDropLeaveAnim();
}

void dropZone::paint(QPainter& painter)
{
    const int w = covered->width();
    // A slide reversed to the other side passes through values of the other sign for a moment.
    const int a = std::clamp(posY * dragDirection, 0, w);
    // In a window 880 wide, a slide of 440 draws the zone at half opacity.
    painter.setOpacity(qreal(a) / w);

    // At a = 0 the background is (240, 240, 240). At a = w, red is int(240 - 132.14) = 107 and
    // green is int(240 - 71.15) = 168, while blue stays 240.
    const int red = int(240 - a * 370 / (2.8 * w));
    const int green = int(240 - a * 370 / (5.2 * w));
    dropZonePalette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(red, green, 240, 255)));
    // The window's palette is set again on every paint, from the copy made in the constructor.
    covered->setPalette(dropZonePalette);

    painter.setPen(QPen(Qt::white, 5.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRoundedRect(dropZoneRect, 10, 10, Qt::AbsoluteSize);
    painter.setPen(Qt::black);
    painter.setFont(dropMessageFont);
    painter.drawText(dropZoneRect, Qt::AlignCenter, dropMessage);
}
