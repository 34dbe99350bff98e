/*
 * Draws a filled, antialiased blue circle with no outline, 8 px across, inset 1 px from the
 * widget's corner.
 */
#include "manager/fileAddedIndicator.h"

#include <QPainter>

fileAddedIndicator::fileAddedIndicator(QWidget* parent) : QWidget(parent) {}

void fileAddedIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 134, 247));
    painter.drawEllipse(QRect(1, 1, 8, 8));
}
