#pragma once

#include <QGraphicsDropShadowEffect>
#include <QPixmap>
#include <QSize>

// A drop shadow for a widget that paints the whole of its rectangle (the file tables). Its shadow
// is then that of a plain rectangle: it is blurred once per size and colour and kept, where the
// plain effect blurs a fresh picture of the widget on each of its paints, which stalls the window
// while rows come and go in a burst. Anything else is drawn as the plain effect draws it.
class dropShadowEffect : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    explicit dropShadowEffect(QObject* parent = nullptr);

protected:
    void draw(QPainter* painter) override;

private:
    // The shadow with the plain rectangle over it, of the size of the effect's bounding rectangle.
    QPixmap shadowFor(const QSize& sourceSize, qreal pixelRatio);

    QPixmap shadow;
    QSize shadowSourceSize;
    QColor shadowColor;
    qreal shadowBlurRadius = -1;
    QPointF shadowOffset;
};
