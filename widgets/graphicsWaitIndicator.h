#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QObject>
#include <QRadialGradient>
#include <QRectF>

class QTimeLine;

// A spinning ring: it grows clockwise from twelve o'clock to a full ring over 2000 ms, then
// shrinks to nothing over the next 2000 ms, for as long as it exists.
class graphicsWaitIndicator : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    // size 0 (30 px), 1 (80 px) or 2 (120 px); any other size draws nothing.
    graphicsWaitIndicator(int size, QColor colour, QGraphicsItem* parent = nullptr);
    ~graphicsWaitIndicator() override;

    int getAngle() const { return angle; }
    bool isGrowing() const { return growing; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private Q_SLOTS:
    void animFinished();
    void updateItem(qreal newVal);

private:
    QTimeLine* timeLine;
    int angle;
    QRectF rect;
    QRadialGradient gradient;
    bool growing;
};
