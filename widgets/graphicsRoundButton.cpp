/*
 * Keeps what the two round buttons share: a box centred on the origin that serves as both bounds
 * and hit shape, hover and press flags that each event sets before repainting, and the release
 * path that calls the subclass's emitReleased. Subclasses must fill buttonPath, shadowPath and
 * shadowGradient before paintShadow draws them.
 */
#include "widgets/graphicsRoundButton.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>

graphicsRoundButton::graphicsRoundButton(QRect rect, QGraphicsItem* parent)
    : QGraphicsWidget(parent), buttonRect(rect), pressed(false), hover(false)
{
    const int w = buttonRect.width();
    const int h = buttonRect.height();
    // int truncates towards zero: 60 by 75 gives the box from (-30, -37) to (30, 38).
    bounds = QRectF(int(-w / 2.0), int(-h / 2.0), w, h);
    shapePath.addRect(bounds);
    setAcceptHoverEvents(true);
}

int graphicsRoundButton::paintShadow(QPainter* painter) const
{
    if (!pressed) {
        painter->setBrush(shadowGradient);
        painter->drawPath(shadowPath);
        return 255;
    }
    painter->setOpacity(0.5);
    painter->setBrush(shadowGradient);
    painter->drawPath(shadowPath);
    painter->setOpacity(1);
    painter->setBrush(Qt::white);
    painter->drawPath(buttonPath);
    // Pressed, a half-opacity shadow and a white disc sit under the coloured disc, which at 230 of
    // 255 lets the white lighten it.
    return 230;
}

QRectF graphicsRoundButton::boundingRect() const
{
    return bounds;
}

QPainterPath graphicsRoundButton::shape() const
{
    return shapePath;
}

void graphicsRoundButton::forceHoverLeave(QObject*)
{
    // Only turns hover delivery back on; the hover flag stays false until the next enter event.
    setAcceptHoverEvents(true);
}

void graphicsRoundButton::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    hover = true;
    update();
}

void graphicsRoundButton::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hover = false;
    update();
}

void graphicsRoundButton::mousePressEvent(QGraphicsSceneMouseEvent*)
{
    pressed = true;
    // Clearing hover hides the caption for the whole press.
    hover = false;
    update();
}

void graphicsRoundButton::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (pressed && !bounds.contains(event->pos())) {
        pressed = false;
        hover = false;
        update();
    }
}

void graphicsRoundButton::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    if (!pressed)
        return;
    pressed = false;
    hover = false;
    update();

    // A receiver may delete the button's container while the signal runs.
    const QPointer<graphicsRoundButton> alive(this);
    emitReleased();
    if (alive)
        setAcceptHoverEvents(false);
}
