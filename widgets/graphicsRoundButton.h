#pragma once

#include <QGraphicsWidget>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRect>

// What the two round buttons share: a bounding box centred on the item's origin, the press and
// hover flags, a click that leaving the box cancels, and hover ignored after a completed click
// until forceHoverLeave.
class graphicsRoundButton : public QGraphicsWidget
{
    Q_OBJECT
public:
    bool isHovered() const { return hover; }
    bool isPressed() const { return pressed; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

public Q_SLOTS:
    // Hover is ignored after a click until the dialog that the click opened has gone.
    void forceHoverLeave(QObject* unused);

protected:
    graphicsRoundButton(QRect rect, QGraphicsItem* parent);

    // Emits the button's own release signal; the button may be deleted by its receivers.
    virtual void emitReleased() = 0;

    // The soft shadow under the disc, and a white disc behind it while pressed; returns the
    // alpha for the disc's colour.
    int paintShadow(QPainter* painter) const;

    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    QRect buttonRect;
    QRectF bounds;
    QPainterPath buttonPath;
    QPainterPath shadowPath;
    QRadialGradient shadowGradient;
    bool pressed;
    bool hover;

private:
    QPainterPath shapePath;
};
